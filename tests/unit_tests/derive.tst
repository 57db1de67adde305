// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// Models that give only L, f and phi (or "" where a derivative is not
// given): the missing derivatives come from the complex step, tested at
// u0 against central differences, and from central differences where it
// cannot serve (abs, the ' transpose that conjugates, linked routines).
// Each case solves the model with its hand-written derivatives and without
// them: the same iterations and J, the derivatives said in info.derived,
// a fallback said once naming the role, and mvt_check_sc agreeing.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);

// N = 2, C = 1, analytic.
function y = td_L(u, x, k), y = 0.5 * u.^2 + 0.25 * x(1)^2 + x(2) * sin(x(1)) + 0.01 * k * x(2); endfunction
function y = td_L_u(u, x, k), y = u; endfunction
function y = td_L_x(u, x, k), y = [0.5 * x(1) + x(2) * cos(x(1)); sin(x(1)) + 0.01 * k]; endfunction
function y = td_f(u, x, k), y = [x(1) + 0.1 * x(2); x(2) + 0.1 * (u - sin(x(1)))]; endfunction
function y = td_f_u(u, x, k), y = [0; 0.1]; endfunction
function y = td_f_x(u, x, k), y = [1, 0.1; -0.1 * cos(x(1)), 1]; endfunction
function y = td_phi(x, k), y = x(1)^2 + exp(x(2)); endfunction
function y = td_phi_x(x, k), y = [2 * x(1); exp(x(2))]; endfunction
// abs of a term that stays positive within the bounds: the complex step
// of f gives 0 for it.
function y = td_fa(u, x, k), y = [x(1) + abs(2 + 0.1 * x(2)) - 2; x(2) + 0.1 * (u - sin(x(1)))]; endfunction
function y = td_fa_x(u, x, k), y = [1, 0.1; -0.1 * cos(x(1)), 1]; endfunction
// x' * x on a complex x is |x|^2: its complex step is 0.
function y = td_Lt(u, x, k), y = 0.5 * u.^2 + 0.25 * (x' * x); endfunction
function y = td_Lt_x(u, x, k), y = 0.5 * x; endfunction
// Parameters after k.
// td_f with its time step h a variable of the caller, as a script writes
// it: the derivation's own variables must not hide it.
h = 0.1;
function y = td_fh(u, x, k), y = [x(1) + h * x(2); x(2) + h * (u - sin(x(1)))]; endfunction
function y = td_fp(u, x, k, h), y = [x(1) + h * x(2); x(2) + h * (u - sin(x(1)))]; endfunction
function y = td_fp_u(u, x, k, h), y = [0; h]; endfunction
function y = td_fp_x(u, x, k, h), y = [1, h; -h * cos(x(1)), 1]; endfunction
// The vectorized form: u 1-by-m, x 2-by-m, k 1-by-m.
function y = tdv_L(u, x, k), y = 0.5 * u.^2 + 0.25 * x(1, :).^2 + x(2, :) .* sin(x(1, :)) + 0.01 * k .* x(2, :); endfunction
function y = tdv_L_u(u, x, k), y = u; endfunction
function y = tdv_L_x(u, x, k), y = [0.5 * x(1, :) + x(2, :) .* cos(x(1, :)); sin(x(1, :)) + 0.01 * k]; endfunction
function y = tdv_f(u, x, k), y = [x(1, :) + 0.1 * x(2, :); x(2, :) + 0.1 * (u - sin(x(1, :)))]; endfunction
function y = tdv_f_u(u, x, k), y = matrix([0; 0.1] * ones(u), 2, 1, -1); endfunction
function y = tdv_f_x(u, x, k)
    m = size(x, 2);
    y = matrix([ones(1, m); -0.1 * cos(x(1, :)); 0.1 * ones(1, m); ones(1, m)], 2, 2, -1);
endfunction

td = ["td_L", "td_L_u", "td_L_x", "td_f", "td_f_u", "td_f_x", "td_phi", "td_phi_x"];
tdv = ["tdv_L", "tdv_L_u", "tdv_L_x", "tdv_f", "tdv_f_u", "tdv_f_x", "td_phi", "td_phi_x"];
all_cs = ["complex step", "complex step", "complex step", "complex step", "complex step"];
roles5 = ["L_u", "L_x", "f_u", "f_x", "phi_x"];
fp_full = list("td_L", "td_L_u", "td_L_x", list("td_fp", 0.1), list("td_fp_u", 0.1), list("td_fp_x", 0.1), "td_phi", ..
    "td_phi_x");
fp_gaps = list("td_L", "", "td_L_x", list("td_fp", 0.1), list("td_fp_u", 0.1), "", "td_phi", "td_phi_x");
x0_2 = [1; 0.5];
[s_names, s_x0] = ts_one_state(20, 2);

// label, hand-written names, names without derivatives, x0, C, opts,
// derived roles and their methods, J's relative tolerance.
cases = list( ..
    list("analytic", td, ["td_L", "td_f", "td_phi"], x0_2, 1, struct(), roles5, all_cs, 1e-10), ..
    list("analytic, al", td, ["td_L", "td_f", "td_phi"], x0_2, 1, struct("method", "al"), roles5, all_cs, 1e-10), ..
    list("abs", tm_names_with(4, "td_fa"), ["td_L", "td_fa", "td_phi"], x0_2, 1, struct(), roles5, ..
        ["complex step", "complex step", "complex step", "central differences", "complex step"], 1e-8), ..
    list("transpose", ["td_Lt", "td_L_u", "td_Lt_x", "td_f", "td_f_u", "td_f_x", "td_phi", "td_phi_x"], ..
        ["td_Lt", "td_f", "td_phi"], x0_2, 1, struct(), roles5, ..
        ["complex step", "central differences", "complex step", "complex step", "complex step"], 1e-8), ..
    list("parameters", fp_full, list("td_L", list("td_fp", 0.1), "td_phi"), x0_2, 1, struct(), roles5, all_cs, 1e-10), ..
    list("free variable", ["td_L", "td_L_u", "td_L_x", "td_fh", "td_f_u", "td_f_x", "td_phi", "td_phi_x"], ..
        ["td_L", "td_fh", "td_phi"], x0_2, 1, struct(), roles5, all_cs, 1e-10), ..
    list("some given", fp_full, fp_gaps, x0_2, 1, struct(), ["L_u", "f_x"], ["complex step", "complex step"], 1e-10), ..
    list("scalar state", s_names, [s_names(1), s_names(4), s_names(7)], s_x0, 2, struct(), roles5, all_cs, 1e-10), ..
    list("vectorized", tdv, ["tdv_L", "tdv_f", "td_phi"], x0_2, 1, struct("vectorized", %t), roles5, all_cs, 1e-10));
// The abs case's hand-written model: td with f and f_x of abs.
cases(3)(2) = ["td_L", "td_L_u", "td_L_x", "td_fa", "td_f_u", "td_fa_x", "td_phi", "td_phi_x"];
// f and phi reading a variable of the caller (a mass, say) named as the
// derivation's own variables may be: the model sees the caller's value,
// as a hand-written model does, one step per call and vectorized.  They
// stop at tol and rtol 1e-4, before the last iterations, where the
// rounding of the derivatives (the complex step's against the
// hand-written) may change the path.
free_names = ["m", "n", "z", "P", "j", "v", "how"];
free_values = [2, 3, 1.5, 4, 2.5, 3.5, 1.25];
for i = 1:size(free_names, "*")
    w = free_names(i);
    execstr(w + " = " + string(free_values(i)) + ";");
    deff("y = tdw_" + w + "_f(u, x, k)", "y = [x(1) + 0.1 * x(2); x(2) + 0.1 * (u / " + w + " - sin(x(1)))];");
    deff("y = tdw_" + w + "_f_u(u, x, k)", "y = [0; 0.1 / " + w + "];");
    deff("y = tdw_" + w + "_phi(x, k)", "y = x(1)^2 + exp(x(2)) / " + w + ";");
    deff("y = tdw_" + w + "_phi_x(x, k)", "y = [2 * x(1); exp(x(2)) / " + w + "];");
    given = ["td_L", "td_L_u", "td_L_x", "tdw_" + w + "_f", "tdw_" + w + "_f_u", "td_f_x", "tdw_" + w + "_phi", ..
        "tdw_" + w + "_phi_x"];
    cases($ + 1) = list("free variable " + w, given, given([1, 4, 7]), x0_2, 1, struct("tol", 1e-4, "rtol", 1e-4), roles5, all_cs, ..
        1e-10);
    cases($ + 1) = list("free variable " + w + ", al", given, given([1, 4, 7]), x0_2, 1, struct("method", "al"), roles5, ..
        all_cs, 1e-10);
    deff("y = tdwv_" + w + "_f(u, x, k)", "y = [x(1, :) + 0.1 * x(2, :); x(2, :) + 0.1 * (u / " + w + " - sin(x(1, :)))];");
    deff("y = tdwv_" + w + "_f_u(u, x, k)", "y = matrix([0; 0.1 / " + w + "] * ones(u), 2, 1, -1);");
    given = ["tdv_L", "tdv_L_u", "tdv_L_x", "tdwv_" + w + "_f", "tdwv_" + w + "_f_u", "tdv_f_x", "tdw_" + w + "_phi", ..
        "tdw_" + w + "_phi_x"];
    cases($ + 1) = list("free variable " + w + ", vectorized", given, given([1, 4, 7]), x0_2, 1, ..
        struct("vectorized", %t, "tol", 1e-4, "rtol", 1e-4), roles5, all_cs, 1e-10);
end
if haveacompiler() then
    tm_link_model(["tpc_L", "tpc_L_u", "tpc_L_x", "tpc_f", "tpc_f_u", "tpc_f_x", "tpc_phi", "tpc_phi_x", "tpc_count"], ..
        "tp_model.c", "c", "tpc_derive");
    p = [0.1; 0.5; 0.25; 1];
    tpc = list();
    for name = ["tpc_L", "tpc_L_u", "tpc_L_x", "tpc_f", "tpc_f_u", "tpc_f_x", "tpc_phi", "tpc_phi_x"]
        tpc($ + 1) = list(name, p);
    end
    // Both with BFGS updates, the table's one row of them (the others
    // take differences of the first derivatives).
    cases($ + 1) = list("C routines", tpc, list(tpc(1), tpc(4), tpc(7)), x0_2, 1, struct("hessian", "bfgs"), roles5, ..
        ["central differences", "central differences", "central differences", "central differences", ..
        "central differences"], 1e-8);
end

T = 20;
for c = 1:size(cases)
    [label, given, short, x0, C, opts, roles, methods, tol] = cases(c)(:);
    N = size(x0, "*");
    lo = -10 * ones(N, T + 1);
    hi = 10 * ones(N, T + 1);
    alpha = ones(N, 1);
    u0 = zeros(C, T);
    opts.display = "off";
    // Both solves take the same second derivatives: left to the solve, the
    // choice by cost follows timings, which differ between the two models.
    method = "ipm";
    if isfield(opts, "method") then
        method = opts.method;
    end
    if ~isfield(opts, "hessian") & method == "ipm" then
        opts.hessian = "differences";
    end
    [u1, x1, J1, status1, hist1, info1] = mvt_solve_sc(given, x0, lo, hi, alpha, u0, opts);
    console = TMPDIR + "/derive_console.txt";
    deletefile(console);
    watch = diary(console);
    [u, x, J, status, hist, info] = mvt_solve_sc(short, x0, lo, hi, alpha, u0, opts);
    diary(watch, "close");
    text = strcat(mgetl(console), ascii(10));
    assert_checkequal([label, status], [label, status1]);
    assert_checkequal([label, status], [label, "converged"]);
    assert_checktrue(abs(info.iterations - info1.iterations) <= max(1, 0.02 * info1.iterations));
    if strindex(label, "free variable ") == 1 then
        // The same model, the same derivatives to rounding: the same path.
        assert_checkequal([label, string(info.iterations)], [label, string(info1.iterations)]);
    end
    assert_checkalmostequal(J, J1, tol);
    assert_checkequal(fieldnames(info.derived)', roles);
    said = [];
    for r = roles
        said = [said, info.derived(r)];
    end
    assert_checkequal([label, said], [label, methods]);
    // Each fallback said once, naming its role; nothing said otherwise.
    fallbacks = roles(methods == "central differences" & ~(label == "C routines"));
    assert_checkequal(size(strindex(text, "is derived by central differences"), "*"), size(fallbacks, "*"));
    for r = fallbacks
        assert_checkequal(size(strindex(text, r + " ("), "*"), 1);
    end
    // The hand-written model says nothing was derived.
    assert_checkequal(fieldnames(info1.derived), []);
    check_opts = struct("quiet", %t);
    if isfield(opts, "vectorized") then
        check_opts.vectorized = opts.vectorized;
    end
    report = mvt_check_sc(short, u0 + 0.1, x0, check_opts);
    assert_checkequal([label, string(report.ok)], [label, "T"]);
    assert_checkequal(fieldnames(report.derived)', roles);
end

// f NaN from step 3 on, at u0 and everywhere: the start test judges only
// the steps where the model is finite, so no role is said to fall back
// (the complex step of L and phi is sound), and the solve fails as the
// hand-written model's does.
function y = td_fnan(u, x, k)
    y = td_f(u, x, k);
    if k >= 3 then
        y = %nan * y;
    end
endfunction
lo = -10 * ones(2, T + 1);
hi = 10 * ones(2, T + 1);
nan_opts = struct("display", "off", "hessian", "differences");
given_nan = td;
given_nan(4) = "td_fnan";
[u1, x1, J1, status1] = mvt_solve_sc(given_nan, x0_2, lo, hi, ones(2, 1), zeros(1, T), nan_opts);
console = TMPDIR + "/derive_console.txt";
deletefile(console);
watch = diary(console);
[u, x, J, status, hist, info] = mvt_solve_sc(["td_L", "td_fnan", "td_phi"], x0_2, lo, hi, ones(2, 1), zeros(1, T), ..
    nan_opts);
diary(watch, "close");
assert_checkequal(status, status1);
assert_checkequal(status, "failed");
assert_checkequal(strindex(strcat(mgetl(console), ascii(10)), "is derived by central differences"), []);
said = [];
for r = roles5
    said = [said, info.derived(r)];
end
assert_checkequal(said, all_cs);

// mvt_derive_sc alone: the complex step exact, differences to about ten
// digits, phi_x with (x, k, how), the vectorized shape.
D = mvt_derive_sc(0.3, [1; 2], 4, struct("role", "f_x", "entry", "td_f"));
assert_checkalmostequal(D, td_f_x(0.3, [1; 2], 4), %eps);
D = mvt_derive_sc(0.3, [1; 2], 4, struct("role", "L_x", "entry", "td_L", "method", "central differences"));
assert_checkalmostequal(D, td_L_x(0.3, [1; 2], 4), 1e-9);
assert_checkalmostequal(mvt_derive_sc([1; 2], 3, struct("role", "phi_x", "entry", "td_phi")), td_phi_x([1; 2], 3), %eps);
U = [0.3, -0.2, 0.5];
X = [1, 2, -1; 0.5, 0, 3];
assert_checkalmostequal(mvt_derive_sc(U, X, 0:2, struct("role", "f_x", "entry", "tdv_f")), tdv_f_x(U, X, 0:2), %eps);
assert_checkalmostequal(mvt_derive_sc(U, X, 0:2, struct("role", "f_u", "entry", "tdv_f")), tdv_f_u(U, X, 0:2), %eps);
// Central differences on the steps of a vectorized call, the directions
// side by side: about ten digits.
assert_checkalmostequal(mvt_derive_sc(U, X, 0:2, struct("role", "f_x", "entry", "tdv_f", "method", "central differences")), ..
    tdv_f_x(U, X, 0:2), 1e-9);
// Many states on two steps: the width of a call is bounded, so the
// directions take several calls, each direction's derivative where it
// belongs.
function y = td_wide_L(u, x, k)
    global td_wide_calls
    td_wide_calls = td_wide_calls + 1;
    y = u.^2 + sum(((1:size(x, 1)).' * ones(u)) .* x.^2, "r");
endfunction
global td_wide_calls
td_wide_calls = 0;
Nw = 1500;
Xw = [linspace(-1, 1, Nw).', linspace(2, 3, Nw).'];
Dw = mvt_derive_sc([0.1, 0.2], Xw, [0, 1], struct("role", "L_x", "entry", "td_wide_L"));
assert_checkalmostequal(Dw, 2 * ((1:Nw).' * ones(1, 2)) .* Xw, 4 * %eps);
assert_checktrue(td_wide_calls >= 2);
// A direct call's function sees the caller's variables too, one step and
// the steps of a vectorized call (asked: not a name of free_names).
for w = free_names
    asked = struct("role", "f_u", "entry", "tdw_" + w + "_f");
    assert_checkalmostequal(mvt_derive_sc(0.3, [1; 2], 4, asked), evstr("tdw_" + w + "_f_u(0.3, [1; 2], 4)"), %eps);
    asked = struct("role", "f_u", "entry", "tdwv_" + w + "_f");
    assert_checkalmostequal(mvt_derive_sc(U, X, 0:2, asked), evstr("tdwv_" + w + "_f_u(U, X, 0:2)"), %eps);
    asked = struct("role", "phi_x", "entry", "tdw_" + w + "_phi");
    assert_checkalmostequal(mvt_derive_sc([1; 2], 3, asked), evstr("tdw_" + w + "_phi_x([1; 2], 3)"), %eps);
end

// Refused, naming what is missing: L, f and phi cannot be derived.
xlo = -ones(2, 4);
xhi = ones(2, 4);
assert_checkerror("mvt_solve_sc(["""", ""td_f"", ""td_phi""], [0; 0], xlo, xhi, [1; 1], zeros(1, 3))", ..
    "mvt_solve_sc: Wrong value for input argument #1: names(1) (running cost L): A name of 1 to 24 bytes expected.");
assert_checkerror("mvt_derive_sc(1, [1; 2], 0, struct(""role"", ""f"", ""entry"", ""td_f""))", ..
    "mvt_derive_sc: Wrong value for field how.role: ""L_u"", ""L_x"", ""f_u"", ""f_x"" or ""phi_x"" expected.");
assert_checkerror("mvt_derive_sc(1, [1; 2], 0, struct(""role"", ""f_x"", ""entry"", ""no_such_f""))", ..
    "mvt_derive_sc: Wrong value for field how.entry: ""no_such_f"" is neither a Scilab function nor a linked routine.");

// A how of the toolbox's form that the host cannot read (a step of 0, an
// unknown method) is refused, where it would run mvt_derive_sc again and
// again until the recursion limit; the caller's variables are left as
// they were (a struct of the caller's kept its fields).
made = struct("role", "f_x", "of", "f", "wrt", "x", "name", "td_f", "params", list(), "kind", "function", "fn", [], ..
    "method", "complex step", "step", 1e-20);
assert_checkalmostequal(mvt_derive_sc(1, [1; 2], 0, made), td_f_x(1, [1; 2], 0), %eps);
refusal = "mvt_derive_sc: Wrong value for input argument #4: A structure with fields role and entry, or one made by " + ..
    "mvt_solve_sc, expected.";
function kept = td_refused_keeps(how, refusal)
    kept = struct("a", 1, "b", 2);
    assert_checkerror("mvt_derive_sc(1, [1; 2], 0, how)", refusal);
    assert_checkerror("mvt_model_sc(list(""mvt_derive_sc"", how), ""f_x"", 1, [1; 2], 0)", refusal);
    kept.c = 3;
endfunction
bad_made = list(made, made, made, made);
bad_made(1).step = 0;
bad_made(2).step = %inf;
bad_made(3).method = "forward differences";
bad_made(4).role = "f";
for b = 1:size(bad_made)
    kept = td_refused_keeps(bad_made(b), refusal);
    assert_checkequal(fieldnames(kept)', ["a", "b", "c"]);
end
