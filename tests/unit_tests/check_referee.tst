// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// mvt_check_sc with opts.referee = "complex": each hand-written derivative
// compared with the complex step of its function, exact to rounding and so
// within a tighter tolerance than differences; a function that breaks the
// complex step is compared with differences and said so, not called wrong.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/check_helpers.sci"), -1);

// tm_L with .' where tm_L has ': the same values, analytic in u and x.
function y = tc_L_analytic(u, x, k)
  y = 0.5 * (u.' * u) + 0.25 * (x.' * x) + 0.02 * k * x(1);
endfunction
// tm_f_x 1e-7 off in entry (1,1): below what differences resolve at the
// default tolerance 1e-6, far above the rounding of the complex step.
function J = tc_f_x_slightly_off(u, x, k)
  J = tm_f_x(u, x, k);
  J(1, 1) = J(1, 1) + 1e-7;
endfunction
// tm_L_u with the factor of u halved: wrong by differences too.
function g = tc_L_u_half(u, x, k)
  g = u / 2;
endfunction

// Which of the five derivative functions the report finds right.
function oks = tc_oks(report)
  oks = [];
  for i = 1:5
    oks = [oks, report.functions(i).ok];
  end
endfunction

analytic = tm_names_with(1, "tc_L_analytic");
slightly_off = analytic;
slightly_off(6) = "tc_f_x_slightly_off";
T = 20;
[u, x0] = tm_problem(T);
cs = "the complex step";
cd_ = "central differences";
// label, names, options, x0, controls, ok with the complex step, ok with
// differences, each role's referee, which roles the complex step cannot
// referee.
cases = list( ..
    list("analytic", analytic, struct(), x0, u, %t, %t, [cs, cs, cs, cs, cs], [%f, %f, %f, %f, %f]), ..
    list("slightly off", slightly_off, struct(), x0, u, %f, %t, [cs, cs, cs, cs, cs], [%f, %f, %f, %f, %f]), ..
    list("transpose in L", tm_names, struct(), x0, u, %t, %t, [cd_, cd_, cs, cs, cs], [%t, %t, %f, %f, %f]), ..
    list("transpose in L, L_u wrong", tm_names_with(2, "tc_L_u_half"), struct(), x0, u, %f, %f, [cd_, cd_, cs, cs, cs], ..
        [%t, %t, %f, %f, %f]), ..
    list("derived", ["tc_L_analytic", "", "tm_L_x", "tm_f", "", "tm_f_x", "tm_phi", "tm_phi_x"], struct(), x0, u, ..
        %t, %t, [cd_, cs, cd_, cs, cs], [%f, %f, %f, %f, %f]), ..
    list("parameters, vectorized", bd_vec_names(T), struct("vectorized", %t), [0; 1], zeros(1, T), %t, %t, ..
        [cs, cs, cs, cs, cs], [%f, %f, %f, %f, %f]));
for c = 1:size(cases)
    [label, names, opts, x_0, u_0, ok_complex, ok_differences, referees, unrefereed] = cases(c)(:);
    opts.quiet = %t;
    by_differences = mvt_check_sc(names, u_0, x_0, opts);
    assert_checkequal([label, string(by_differences.ok)], [label, string(ok_differences)]);
    opts.referee = "complex";
    report = mvt_check_sc(names, u_0, x_0, opts);
    assert_checkequal([label, report.referee], [label, "complex"]);
    assert_checkequal([label, string(report.ok)], [label, string(ok_complex)]);
    by = [];
    said = [];
    right = [];
    for i = 1:5
        by = [by, report.functions(i).referee];
        said = [said, report.functions(i).unrefereed <> ""];
        right = [right, report.functions(i).ok];
    end
    assert_checkequal([label, by], [label, referees]);
    assert_checkequal([label, string(said)], [label, string(unrefereed)]);
    for i = find(unrefereed)
        // Said as the complex step's fault, naming what breaks it.
        assert_checktrue(strindex(report.functions(i).message, "the complex step cannot referee it") <> []);
        assert_checktrue(strindex(report.functions(i).unrefereed, "complex step disagrees") <> []);
    end
    for i = find(referees == cs & right)
        // The complex step is exact to rounding: a right derivative agrees
        // to 1e-12.
        assert_checktrue(report.functions(i).error <= 1e-12);
    end
end
// The entry 1e-7 off is found, where it is, and only there.
report = mvt_check_sc(slightly_off, u, x0, struct("quiet", %t, "referee", "complex"));
assert_checkequal(tc_oks(report), [%t, %t, %t, %f, %t]);
assert_checkequal(report.functions(4).entry, [1, 1]);
assert_checkalmostequal(report.functions(4).value - report.functions(4).expected, 1e-7, 1e-6);
assert_checkfalse(report.functions(4).transposed);
assert_checktrue(strindex(report.message, "Wrong derivatives: tc_f_x_slightly_off.") <> []);
// L_u halved while L breaks the complex step: wrong by differences.
report = mvt_check_sc(tm_names_with(2, "tc_L_u_half"), u, x0, struct("quiet", %t, "referee", "complex"));
assert_checkequal(tc_oks(report), [%f, %t, %t, %t, %t]);
assert_checktrue(strindex(report.functions(1).message, "is wrong") <> []);
// A referee that is not one.
assert_checkerror("mvt_check_sc(analytic, u, x0, struct(""referee"", ""exact""))", ..
    "mvt_check_sc: Wrong value for field opts.referee: ""differences"" or ""complex"" expected.");
