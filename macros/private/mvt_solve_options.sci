// The options of mvt_solve_sc in one table, and what is made of it: the
// defaults (mvt_solve_defaults), the one check of the caller's options
// (mvt_solve_options), the settings that mvt_ipm_sc reads
// (mvt_solve_ipm_settings) and the option list of mvt_solve_sc's help
// page, which tools/option-table.py writes from this file (and checks,
// in the test toolbox_option_table).  A new option is a row here and its
// use.

// One row per option, in the order of the help page and of the checks:
//   name     the field of opts;
//   methods  the methods of mvt_solve_sc that use it: "al", "ipm" or
//            "al ipm" (the rest of a solve leaves it alone);
//   kind     what it is, checked by mvt_solve_check_option:
//            "number", "number or []", "choice", "choice or []",
//            "boolean", "function or []"
//                              as every table's (mvt_option_check, in
//                              mvt_options.sci: a number within each range
//                              of accepts, in turn, or one of its strings),
//            "control bound"   a scalar, C x 1 or C x T, without NaN nor
//                              the infinity no control meets; accepts
//                              "lower" or "upper" (at least umin),
//            "functions"       the four evaluation functions;
//   accepts  see kind: names of ranges, or strings, separated by spaces;
//   default  its value, as Scilab reads it;
//   setting  "yes" where mvt_ipm_sc reads a field of that name in its
//            settings (the solve's value of it, see mvt_solve_ipm_run);
//   doc      one line of documentation, for the help page.
function t = mvt_solve_option_table()
    t = [
        "method", "al ipm", "choice", "al ipm", """ipm""", "", "the interior point on the whole trajectory, or the augmented Lagrangian"
        "tol", "al ipm", "number", "positive", "1e-6", "yes", "the largest scaled violation of the returned trajectory accepted at convergence, in units of alpha"
        "rtol", "al ipm", "number", "positive", "2e-7", "", "the largest estimated relative cost gap accepted at convergence"
        "max_outer", "al", "number", "positive_count", "30", "", "the limit of outer iterations"
        "c0", "al", "number", "positive", "300", "", "the first penalty coefficient c"
        "growth", "al", "number", "positive above_1", "100", "", "the factor applied to c when it is raised"
        "decrease", "al", "number", "fraction", "0.25", "", "c is kept when the larger of violation and shift fell below decrease times its previous value"
        "c_max", "al", "number", "positive_or_inf", "%inf", "", "c is never raised above this"
        "max_inner", "al", "number", "positive_count", "1000", "", "the iterations of one inner solve (and 4 times as many evaluations)"
        "inner_tol", "al", "number", "positive", "1e-9", "", "the relative projected-gradient threshold of an inner solve"
        "umin", "al ipm", "control bound", "lower", "-%inf", "yes", "the lower bounds of the controls"
        "umax", "al ipm", "control bound", "upper", "%inf", "yes", "the upper bounds of the controls"
        "update", "al", "choice", "step shared none", """step""", "", "the multiplier update (see Multipliers)"
        "stall", "al", "number", "positive_count", "3", "", "the outer iterations with a raised c and no progress after which the problem is declared infeasible"
        "inner", "al", "choice", "lbfgsb optim", """lbfgsb""", "", "the inner solver: L-BFGS-B 3.0 (mvt_lbfgsb_sc) or Scilab''s optim"
        "memory", "al", "number or []", "pairs", "[]", "", "L-BFGS-B''s curvature pairs; []: 20 when the model functions are all linked routines, else 100"
        "warm", "al", "boolean", "", "%t", "", "keep L-BFGS-B''s curvature pairs from one inner solve to the next"
        "display", "al ipm", "choice", "off final iter", """iter""", "yes", "what is printed: nothing, the stopping sentence, or a line per iteration and the stopping sentence"
        "quiet", "al ipm", "boolean", "", "%f", "", "%t prints nothing, whatever display says"
        "output", "al ipm", "function or []", "", "[]", "yes", "stop = output(it), called after every iteration (see below)"
        "max_iter", "ipm", "number", "count", "3000", "yes", "the iterations of the interior point"
        "hessian", "ipm", "choice or []", "differences bfgs", "[]", "yes", "the second derivatives of the interior point; []: chosen by the solve (see below)"
        "functions", "al ipm", "functions", "", "[""mvt_setf_sc"", ""mvt_J_sc"", ""mvt_T_sc"", ""mvt_washup_sc""]", "", "the four evaluation functions: Scilab functions, or the library''s own in their places"
    ];
endfunction

// The defaults, every field of the table.
function opts = mvt_solve_option_defaults()
    t = mvt_solve_option_table();
    opts = struct();
    execstr("opts." + t(:, 1) + " = " + t(:, 5) + ";");
endfunction

// Control bound of the option field: scalar, C x 1 or C x T, expanded to
// C x T.  A lower bound of %inf or an upper one of -%inf is no bound that
// a control can meet.
function b = mvt_solve_control_bound(opts, field, C, T)
    fname = "mvt_solve_sc";
    v = mvt_real_field(fname, opts, field, "A real matrix");
    if or(isnan(v)) then
        mvt_field_error(fname, field, "A real matrix without NaN");
    end
    unmet = %inf;
    if field == "umax" then
        unmet = -%inf;
    end
    if or(v == unmet) then
        mvt_field_error(fname, field, msprintf("Values other than %s", string(unmet)));
    end
    if size(v, "*") == 1 then
        b = v * ones(C, T);
    elseif and(size(v) == [C, 1]) then
        b = v * ones(1, T);
    elseif and(size(v) == [C, T]) then
        b = v;
    else
        mvt_field_error(fname, field, msprintf("A scalar, a %d-by-1 or a %d-by-%d matrix", C, C, T));
    end
endfunction

// The four evaluation functions: Scilab functions, or the library's own
// in their places (a built-in such as sin is refused).
function mvt_solve_check_functions(functions)
    fname = "mvt_solve_sc";
    if type(functions) <> 10 then
        mvt_type_error(fname, "functions", "A string vector");
    end
    if size(functions, "*") <> 4 then
        mvt_field_error(fname, "functions", "4 function names");
    end
    own = mvt_solve_option_defaults().functions;
    for i = 1:4
        name = functions(i);
        if regexp(name, "/^[A-Za-z_%#!$?][A-Za-z0-9_#!$?]*$/") <> 1 then
            mvt_field_error(fname, "functions", "Names of defined functions");
        end
        if ~isdef(name) & name == own(i) then
            // Not the caller's option: the toolbox's own function is gone.
            error(msprintf("%s: %s is not defined (cleared by clearfun?): load the toolbox again.", fname, name));
        end
        if ~isdef(name) then
            mvt_field_error(fname, "functions", "Names of defined functions");
        end
        t = 0;
        execstr("t = type(" + name + ");");
        if t <> 13 & ~(t == 130 & name == own(i)) then
            error(msprintf("%s: Wrong value for field opts.functions: ""%s"" is not a Scilab function; " + ..
                "a Scilab function or %s expected at position %d.", fname, name, own(i), i));
        end
    end
endfunction

// The check of one option, a row of the table, by its kind; a control
// bound comes back expanded to C x T.
function opts = mvt_solve_check_option(opts, row, C, T)
    fname = "mvt_solve_sc";
    field = row(1);
    kind = row(3);
    accepts = strsplit(row(4), " ")';
    if mvt_option_check(fname, opts, field, kind, accepts) then
        return
    end
    select kind
    case "control bound" then
        opts(field) = mvt_solve_control_bound(opts, field, C, T);
        if accepts == "upper" & or(opts.umin > opts(field)) then
            mvt_field_error(fname, field, "Values greater than or equal to opts.umin");
        end
    case "functions" then
        mvt_solve_check_functions(opts(field));
    end
endfunction

// Options given by the caller over the defaults, each field checked once,
// in the order of the table; the control bounds expanded to C x T.
function opts = mvt_solve_options(given, C, T)
    fname = "mvt_solve_sc";
    opts = mvt_merge_options(fname, 7, mvt_solve_option_defaults(), given);
    t = mvt_solve_option_table();
    for i = 1:size(t, 1)
        opts = mvt_solve_check_option(opts, t(i, :), C, T);
    end
    // What the values chosen need loaded.
    if opts.method == "ipm" & ~isdef("mvt_ipm_sc") then
        error(msprintf("%s: mvt_ipm_sc is not defined (cleared by clearfun?): load the toolbox again, or " + ..
            "set opts.method = ""al"".", fname));
    end
    if opts.inner == "lbfgsb" & ~isdef("mvt_lbfgsb_sc") then
        mvt_field_error(fname, "inner", """optim"" (mvt_lbfgsb_sc is not loaded)");
    end
endfunction

// The settings of mvt_ipm_sc: the options that it reads, by their names
// (the rows of the table whose setting is "yes"), from the checked opts.
function settings = mvt_solve_ipm_settings(opts)
    t = mvt_solve_option_table();
    settings = struct();
    for name = t(t(:, 6) == "yes", 1)'
        settings(name) = opts(name);
    end
endfunction
