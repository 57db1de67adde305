// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// Every example block of every help page, run as written and on its own
// (as the page's run button runs it), from a folder that is
// not the toolbox's (an example reaches the toolbox's files through
// mvt_path(), as it must where the toolbox is installed), and what its
// comments claim checked in the example's own variables.  A page whose example has no claims listed
// here fails the test, so that a new example is checked too.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);

// The help pages under folder (sub-chapters included), as paths relative
// to it.
function tm_found = tm_pages_in(tm_folder)
  tm_found = findfiles(tm_folder, "*.xml");
  for tm_sub = findfiles(tm_folder)'
    if isdir(tm_folder + "/" + tm_sub) then
      tm_found = [tm_found; tm_sub + "/" + tm_pages_in(tm_folder + "/" + tm_sub)];
    end
  end
endfunction

// The name of a page (its id, which help() looks up) and its examples,
// one entry of a list per example block, each a column of lines.
function [tm_name, tm_blocks] = tm_examples_of(tm_page)
  tm_lines = mgetl(tm_page);
  tm_name = strsplit(strcat(tm_lines, " "), "/<refentry[^>]* xml:id=""/")(2);
  tm_name = part(tm_name, 1:strindex(tm_name, """")(1) - 1);
  tm_open = "<programlisting role=""example""><![CDATA[";
  tm_close = "]]></programlisting>";
  tm_blocks = list();
  for tm_start = grep(tm_lines, tm_open)
    tm_stop = tm_start - 1 + grep(tm_lines(tm_start:$), tm_close)(1);
    tm_body = tm_lines(tm_start:tm_stop);
    tm_body(1) = strsubst(tm_body(1), tm_open, "");
    tm_body($) = strsubst(tm_body($), tm_close, "");
    tm_blocks($ + 1) = tm_body;
  end
endfunction

// The lines of an example that print without saying what: an instruction
// not ended by ";" whose comment does not tell what it shows.  A line
// that opens or closes a block (function, if, while, for, end), a
// continued one and a comment print nothing.
function tm_loud = tm_loud_lines(tm_code)
  tm_loud = [];
  for tm_line = tm_code'
    tm_text = stripblanks(tm_line);
    if tm_text == "" | strindex(tm_text, "//") <> [] then
      continue
    end
    tm_quiet = grep(tm_text, ["/(;|\.\.|\bend|\bendfunction|\bthen|\bdo|\belse)$/", ..
        "/^(function|while|for|if) /"], "r") <> [];
    if ~tm_quiet then
      tm_loud = [tm_loud; tm_line];
    end
  end
endfunction

// Runs one example block as the page's run button does, on its own: in a
// scope of its own (no variable or function of another block in sight),
// the globals it declares cleared after it.  Then its claims, which may
// also read tm_before, the variables of the page's earlier blocks.
// Returns the claims' error, or "", and the block's variables added to
// tm_before.
function [tm_failure, tm_before] = tm_run_example(tm_code, tm_claims, tm_before)
  tm_failure = "";
  tm_names = who("local");
  tm_globals = who("global");
  if execstr(tm_code, "errcatch") <> 0 then
    tm_failure = "the example fails: " + lasterror();
  elseif execstr(tm_claims, "errcatch") <> 0 then
    tm_failure = "a claim fails: " + lasterror();
  end
  for tm_new = who("local")'
    if and(tm_new <> tm_names) & part(tm_new, 1:3) <> "tm_" then
      execstr("tm_before(tm_new) = " + tm_new);
    end
  end
  for tm_new = who("global")'
    if and(tm_new <> tm_globals) then
      clearglobal(tm_new);
    end
  end
endfunction

// What the comments of each page's examples claim, as instructions run
// after them: one entry per page, a list of one per example block.
claims = struct();
// x_k = k/10 crosses 0.8 at steps 9 and 10: FI = 5 + 50 (0.1^2 + 0.2^2).
// The overview's cart, L, f and phi alone: its derived derivatives right
// (f_x by the complex step), the speed bound reached and held, the final
// state the one its equal bounds impose; its vectorized form checked and
// solved to the same cost.
claims.mirvast = list("assert_checktrue(report.ok); assert_checkequal(report.derived.f_x, ""complex step""); " + ..
    "assert_checkequal(status, ""converged""); " + ..
    "assert_checktrue(max(x(2, :)) <= 1.2 + 1e-6); assert_checktrue(max(x(2, :)) > 1.2 - 1e-3); " + ..
    "assert_checkalmostequal(x(:, $), [1; 0], [], 1e-6); " + ..
    "assert_checktrue(vreport.ok); assert_checkequal(statusv, ""converged""); " + ..
    "assert_checkalmostequal(Jv, J, 1e-8)");
claims.mvt_J_sc = list("assert_checkalmostequal(FI, 7.5, 1e-12); assert_checkequal(size(grd), [1, T]); " + ..
    "assert_checkalmostequal(etat, (0:T) / 10, 1e-12); assert_checktrue(FI_opt < FI); " + ..
    "assert_checkalmostequal(FI_opt, mvt_J_sc(matrix(v_opt, 1, T), 0, lo, hi, 1, 100, [0; 0]), 1e-12)");
claims.mvt_T_sc = list("assert_checkalmostequal(violation, 0.2, 1e-12)");
// The defaults with quiet set, every other field as it was.
defaults_claim = "d = %s(); assert_checkfalse(d.quiet); assert_checktrue(opts.quiet); " + ..
    "d.quiet = %%t; assert_checkequal(opts, d)";
claims.mvt_check_defaults = list(msprintf(defaults_claim, "mvt_check_defaults"));
// Bryson-Denham's derivatives right; its state Jacobian written the other
// way round found transposed, and the same with a model of the page's own;
// a vectorized model whose dynamics mix the columns found so.
claims.mvt_check_sc = list("assert_checktrue(report.ok)", ..
    "assert_checkfalse(report.ok); assert_checktrue(report.functions(4).transposed); " + ..
    "assert_checkequal(report.functions(4).name, ""my_f_etat"")", ..
    "assert_checkfalse(report.ok); assert_checktrue(report.functions(4).transposed)", ..
    "assert_checkfalse(report_v.columns(4).ok)");
claims.mvt_failure_sc = list("assert_checktrue(failed); assert_checktrue(strindex(reason, ""Internal error"") <> []); " + ..
    "assert_checkequal(list(message, name, step), list(""no dynamics at step 3"", ""f"", 3))");
// The target clipped to the box [0, 1]^3.
claims.mvt_ipm_sc = list("assert_checkequal(r.status, ""converged""); " + ..
    "assert_checkalmostequal(r.u, 0.8 * ones(1, T), 1e-8); assert_checkalmostequal(r.mu_sup(T + 1), 32, 1e-7)");
claims.mvt_lbfgsb_sc = list("assert_checkequal(part(task, 1:12), ""CONVERGENCE:""); " + ..
    "assert_checkalmostequal(x, min(max(target, lower), upper), [], 1e-8)");
claims.mvt_derive_sc = list("assert_checkequal(status, ""converged""); " + ..
    "assert_checkequal(info.derived.f_u, ""complex step""); assert_checkalmostequal(D, 0.1 * cos(0.3), %eps)");
claims.mvt_model_sc = list("assert_checkequal(kind, """"); assert_checkequal(fn, []); assert_checkequal(yp, 2.5)");
claims.mvt_path = list("assert_checkequal(root, fullpath(string(mirvastlib)(1) + ""/..""));" + ..
    "assert_checkequal(size(names), 8); assert_checkequal(size(hi), [2, 21])");
// Its figure: a panel per state, the controls, the convergence.
claims.mvt_plot = list("assert_checkequal(size(f.children(f.children.type == ""Axes""), ""*""), size(x, 1) + 2)");
claims.mvt_setf_sc = list("assert_checkalmostequal(FI, 7.5, 1e-12); assert_checkequal(size(grd), [1, T])");
claims.mvt_solve_defaults = list(msprintf(defaults_claim, "mvt_solve_defaults"));
// The final state on its bound 0.8; the same problem with parameters, the
// same cost as the first example (to the solve's tolerance: its second
// derivatives are chosen by cost, which may differ), then a final state pulled towards 0.5,
// strictly below the bound; then Bryson-Denham with T = 50: its exact
// optimum 4/(9 l) = 4, within the discretisation's gap; then the first
// example's model in the vectorized form, with the same end on the bound.
claims.mvt_solve_sc = list("assert_checkequal(status, ""converged""); " + ..
    "assert_checkalmostequal(x($), 0.8, 1e-6); assert_checktrue(max(x) <= 0.8 + 1e-6)", ..
    "assert_checkequal(status_p, ""converged""); assert_checkalmostequal(J_p, tm_before.J, 1e-8); " + ..
    "assert_checktrue(x_h($) < 0.8 - 1e-3 & abs(x_h($) - 0.5) < 0.05)", ..
    "assert_checkequal(status_bd, ""converged""); assert_checkalmostequal(J_bd, bd_exact_cost(1 / 9), 1e-2)", ..
    "assert_checktrue(report_v.ok); assert_checkequal(status_v, ""converged""); " + ..
    "assert_checkalmostequal(x_v($), 0.8, 1e-6)");
// The cost of the mvt_J_sc page's example, and the storage given back:
// too small to show in the resident size at T = 10, it is shown on the
// support's wide model.
claims.mvt_washup_sc = list("assert_checkalmostequal(FI, 7.5, 1e-12); assert_checkequal(FI2, FI); " + ..
    "[held, array_kb] = tm_hold_work_storage(); mvt_washup_sc(); " + ..
    "assert_checktrue(held - tm_resident_kb() >= 0.9 * array_kb)");

// Every block of every page, each on its own, from a scope whose names
// all start with tm_, so that no block finds a variable it does not make.
function tm_check_pages(tm_claims)
  tm_root = fullpath(string(mirvastlib)(1) + "/..");
  tm_pages = gsort(tm_pages_in(tm_root + "/help/en_US"), "g", "i");
  assert_checktrue(size(tm_pages, "*") >= 13);
  tm_here = pwd();
  cd(TMPDIR);
  for tm_i = 1:size(tm_pages, "*")
    [tm_page, tm_blocks] = tm_examples_of(tm_root + "/help/en_US/" + tm_pages(tm_i));
    // A page whose examples draw needs graphics, which a Scilab started
    // without them (-nwni) has not: toolbox_plot_gui draws mvt_plot's figures.
    if size(tm_blocks) == 0 | (tm_page == "mvt_plot" & getscilabmode() == "NWNI") then
      continue
    end
    assert_checkequal(tm_page + ": " + string(isfield(tm_claims, tm_page)), tm_page + ": T");
    assert_checkequal(tm_page + ": " + string(size(tm_claims(tm_page))) + " claims", ..
        tm_page + ": " + string(size(tm_blocks)) + " claims");
    tm_before = struct();
    for tm_b = 1:size(tm_blocks)
      tm_where = msprintf("%s, example %d: ", tm_page, tm_b);
      tm_loud = tm_loud_lines(tm_blocks(tm_b));
      assert_checkequal(tm_where + strcat([""; tm_loud], " | "), tm_where);
      tm_code = tm_blocks(tm_b);
      if getscilabmode() == "NWNI" then
        // The lines that draw are left out without graphics (toolbox_plot_gui
        // draws mvt_plot's figures).
        tm_code(part(stripblanks(tm_code), 1:9) == "mvt_plot(") = "";
      end
      [tm_failure, tm_before] = tm_run_example(tm_code, tm_claims(tm_page)(tm_b), tm_before);
      assert_checkequal(tm_where + tm_failure, tm_where);
    end
  end
  cd(tm_here);
endfunction
tm_check_pages(claims);
