// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// Every example of every help page, run as written from a folder that is
// not the toolbox's (an example reaches the toolbox's files through
// mvt_path(), as it must where the toolbox is installed), and what its
// comments claim checked in the example's own variables.  A page whose example has no claims listed
// here fails the test, so that a new example is checked too.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);

// The examples of one help page, one after the other as the page shows
// them (a later one may use the variables of an earlier one), as one
// column of lines; [] when the page has none.
function tm_code = tm_examples_of(tm_page)
  tm_lines = mgetl(tm_page);
  tm_open = "<programlisting role=""example""><![CDATA[";
  tm_close = "]]></programlisting>";
  tm_code = [];
  for tm_start = grep(tm_lines, tm_open)
    tm_stop = tm_start - 1 + grep(tm_lines(tm_start:$), tm_close)(1);
    tm_body = tm_lines(tm_start:tm_stop);
    tm_body(1) = strsubst(tm_body(1), tm_open, "");
    tm_body($) = strsubst(tm_body($), tm_close, "");
    tm_code = [tm_code; tm_body];
  end
endfunction

// Runs a page's examples and then their claims in a scope of their own; returns
// the claims' error, or "".
function tm_failure = tm_run_example(tm_code, tm_claims)
  tm_failure = "";
  if execstr(tm_code, "errcatch") <> 0 then
    tm_failure = "the example fails: " + lasterror();
  elseif execstr(tm_claims, "errcatch") <> 0 then
    tm_failure = "a claim fails: " + lasterror();
  end
endfunction

// What the comments of each page's example claim, as instructions run
// after them: one entry per page.
claims = struct();
// x_k = k/10 crosses 0.8 at steps 9 and 10: FI = 5 + 50 (0.1^2 + 0.2^2).
// The overview's cart: the derivatives right, the speed bound reached and
// held, the final state the one its equal bounds impose.
claims.mirvast = "assert_checktrue(report.ok); assert_checkequal(status, ""converged""); " + ..
    "assert_checktrue(max(x(2, :)) <= 1.2 + 1e-6); assert_checktrue(max(x(2, :)) > 1.2 - 1e-3); " + ..
    "assert_checkalmostequal(x(:, $), [1; 0], [], 1e-6)";
claims.mvt_J_sc = "assert_checkalmostequal(FI, 7.5, 1e-12); assert_checkequal(size(grd), [1, T]); " + ..
    "assert_checkalmostequal(etat, (0:T) / 10, 1e-12); assert_checktrue(FI_opt < FI); " + ..
    "assert_checkalmostequal(FI_opt, mvt_J_sc(matrix(v_opt, 1, T), 0, lo, hi, 1, 100, [0; 0]), 1e-12)";
claims.mvt_T_sc = "assert_checkalmostequal(violation, 0.2, 1e-12)";
// The defaults with quiet set, every other field as it was.
defaults_claim = "d = %s(); assert_checkfalse(d.quiet); assert_checktrue(opts.quiet); " + ..
    "d.quiet = %%t; assert_checkequal(opts, d)";
claims.mvt_check_defaults = msprintf(defaults_claim, "mvt_check_defaults");
claims.mvt_check_sc = "assert_checkfalse(report.ok); assert_checktrue(report.functions(4).transposed)";
claims.mvt_failure_sc = "assert_checktrue(failed); assert_checktrue(strindex(reason, ""Internal error"") <> []); " + ..
    "assert_checkequal(list(message, name, step), list(""no dynamics at step 3"", ""f"", 3))";
// The target clipped to the box [0, 1]^3.
claims.mvt_ipm_sc = "assert_checkequal(r.status, ""converged""); " + ..
    "assert_checkalmostequal(r.u, 0.8 * ones(1, T), 1e-8); assert_checkalmostequal(r.mu_sup(T + 1), 32, 1e-7)";
claims.mvt_lbfgsb_sc = "assert_checkequal(part(task, 1:12), ""CONVERGENCE:""); " + ..
    "assert_checkalmostequal(x, min(max(target, lower), upper), [], 1e-8)";
claims.mvt_model_sc = "assert_checkequal(kind, """"); assert_checkequal(fn, []); assert_checkequal(yp, 2.5)";
claims.mvt_path = "assert_checkequal(root, fullpath(string(mirvastlib)(1) + ""/..""));" + ..
    "assert_checkequal(size(names, ""*""), 8); assert_checkequal(size(hi), [2, 21])";
// Its figure: a panel per state, the controls, the convergence.
claims.mvt_plot = "assert_checkequal(size(f.children(f.children.type == ""Axes""), ""*""), size(x, 1) + 2)";
claims.mvt_setf_sc = "assert_checkalmostequal(FI, 7.5, 1e-12); assert_checkequal(size(grd), [1, T])";
claims.mvt_solve_defaults = msprintf(defaults_claim, "mvt_solve_defaults");
// Then Bryson-Denham with T = 50: its exact optimum 4/(9 l) = 4, within
// the discretisation's gap.
// The parameters' example: the first example's cost, then a final state
// pulled towards 0.5, strictly below the bound.
claims.mvt_solve_sc = "assert_checkequal(status, ""converged""); " + ..
    "assert_checkequal(status_p, ""converged""); assert_checkalmostequal(J_p, J, 1e-12); " + ..
    "assert_checktrue(x_h($) < 0.8 - 1e-3 & abs(x_h($) - 0.5) < 0.05); " + ..
    "assert_checkalmostequal(x($), 0.8, 1e-6); assert_checktrue(max(x) <= 0.8 + 1e-6); " + ..
    "assert_checkequal(status_bd, ""converged""); assert_checkalmostequal(J_bd, bd_exact_cost(1 / 9), 1e-2)";
// The cost of the mvt_J_sc page's example, and the storage given back:
// too small to show in the resident size at T = 10, it is shown on the
// support's wide model.
claims.mvt_washup_sc = "assert_checkalmostequal(FI, 7.5, 1e-12); assert_checkequal(FI2, FI); " + ..
    "[held, array_kb] = tm_hold_work_storage(); mvt_washup_sc(); " + ..
    "assert_checktrue(held - tm_resident_kb() >= 0.9 * array_kb)";

root = fullpath(string(mirvastlib)(1) + "/..");
pages = gsort(findfiles(root + "/help/en_US", "*.xml"), "g", "i");
assert_checktrue(size(pages, "*") >= 13);
here = pwd();
cd(TMPDIR);
for i = 1:size(pages, "*")
  page = strsubst(pages(i), ".xml", "");
  code = tm_examples_of(root + "/help/en_US/" + pages(i));
  // A page whose examples draw needs graphics, which a Scilab started
  // without them (-nwni) has not: toolbox_plot_gui draws mvt_plot's figures.
  if code == [] | (page == "mvt_plot" & getscilabmode() == "NWNI") then
    continue
  end
  assert_checkequal(page + ": " + string(isfield(claims, page)), page + ": T");
  failure = tm_run_example(code, claims(page));
  assert_checkequal(page + ": " + failure, page + ": ");
end
cd(here);
