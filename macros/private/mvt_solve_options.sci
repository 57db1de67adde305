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
        "display", "al ipm", "choice", "off notify final iter", """notify""", "yes", "what is printed: nothing, the stopping sentence of a solve that did not converge, the stopping sentence, or a line per iteration and the stopping sentence"
        "quiet", "al ipm", "boolean", "", "%f", "", "%t prints nothing, whatever display says (display = ""off"" does the same)"
        "output", "al ipm", "function or []", "", "[]", "yes", "stop = output(it), called after every iteration (see below)"
        "max_iter", "ipm", "number", "count", "3000", "yes", "the iterations of the interior point"
        "hessian", "ipm", "choice or []", "differences bfgs bfgs-then-differences", "[]", "yes", "the second derivatives of the interior point; []: chosen by the solve from what they cost (see below)"
        "vectorized", "al ipm", "boolean", "", "%f", "yes", "%t: each model function takes the steps of a whole pass at once (u C-by-m, x N-by-m, k 1-by-m) and returns their m columns (see Vectorized models)"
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

// The fields of Scilab's optimset (optimset() gives them all, [] where
// unset), accepted in opts beside the options of the table, one row each:
//   name    the field;
//   sets    the option of the table that it sets, per method
//           ("al:max_outer ipm:max_iter"), "watch" for the functions
//           called at each iteration, or "" for none;
//   why     for a field that sets none: why it means nothing here.
function t = mvt_solve_optimset_table()
    t = [
        "Display", "al:display ipm:display", ""
        "MaxIter", "al:max_outer ipm:max_iter", ""
        "TolFun", "al:rtol ipm:rtol", ""
        "OutputFcn", "watch", ""
        "PlotFcns", "watch", ""
        "TolX", "", "no tolerance on the step of the controls ends a solve"
        "MaxFunEvals", "", "the evaluations are bounded through max_iter, or max_outer and max_inner"
        "FunValCheck", "", "every value of the model is checked: a NaN or an infinity ends the solve"
    ];
endfunction

// The option of the table that the optimset field of row sets under
// method, "" for none.
function target = mvt_solve_optimset_target(row, method)
    target = "";
    for pair = strsplit(row(2), " ")'
        words = strsplit(pair, ":");
        if size(words, "*") == 2 & words(1) == method then
            target = words(2);
        end
    end
endfunction

// A function or a list of functions of optimset's field, as a list.
function fns = mvt_solve_optimset_functions(given, field)
    v = given(field);
    if type(v) == 13 then
        fns = list(v);
        return
    end
    ok = type(v) == 15;
    if ok then
        for i = 1:size(v)
            ok = ok & type(v(i)) == 13;
        end
    end
    if ~ok then
        mvt_type_error("mvt_solve_sc", field, "A Scilab function, a list of Scilab functions or []");
    end
    fns = v;
endfunction

// Options given by the caller over the defaults, each field checked once,
// in the order of the table; the control bounds expanded to C x T.  The
// fields of optimset set the options that they mean here (an option given
// both ways is an error); watch holds the functions called at each
// iteration: output (opts.output), outputs (OutputFcn) and plots
// (PlotFcns).  An option that the method does not use, given explicitly
// with a value other than its default, and a field of optimset that means
// nothing here get a warning.
function [opts, watch] = mvt_solve_options(given, C, T)
    fname = "mvt_solve_sc";
    if ~isstruct(given) | size(given, "*") > 1 then
        error(msprintf("%s: Wrong type for input argument #%d: A structure expected.", fname, 7));
    end
    optimset_rows = mvt_solve_optimset_table();
    own = struct();
    from_optimset = [];
    for field = fieldnames(given)'
        if or(field == optimset_rows(:, 1)) then
            if ~isequal(given(field), []) then
                from_optimset = [from_optimset, field];
            end
        else
            own(field) = given(field);
        end
    end
    opts = mvt_merge_options(fname, 7, mvt_solve_option_defaults(), own);
    t = mvt_solve_option_table();
    for i = 1:size(t, 1)
        opts = mvt_solve_check_option(opts, t(i, :), C, T);
    end
    explicit = fieldnames(own)';
    watch = struct("output", opts.output, "outputs", list(), "plots", list());
    meaningless = [];
    for field = from_optimset
        row = optimset_rows(optimset_rows(:, 1) == field, :);
        if row(2) == "watch" then
            fns = mvt_solve_optimset_functions(given, field);
            if field == "OutputFcn" then
                watch.outputs = fns;
            else
                watch.plots = fns;
            end
            continue
        end
        target = mvt_solve_optimset_target(row, opts.method);
        if target == "" then
            meaningless = [meaningless, field];
            continue
        end
        if or(target == explicit) then
            error(msprintf("%s: Wrong value for input argument #%d: opts.%s and opts.%s set the same option: " + ..
                "one of them expected.", fname, 7, field, target));
        end
        // Checked as the option it sets, the error naming the field given.
        option = t(t(:, 1) == target, :);
        option(1) = field;
        checked = mvt_solve_check_option(given, option, C, T);
        opts(target) = checked(field);
    end
    if meaningless <> [] then
        why = optimset_rows(:, 3);
        reasons = [];
        for field = meaningless
            reasons = [reasons, field + ": " + why(optimset_rows(:, 1) == field)];
        end
        verbs = ["means nothing here and is", "mean nothing here and are"];
        warning(msprintf("%s: %s %s ignored (%s).", fname, mvt_option_field_list(meaningless), ..
            verbs(min(2, size(meaningless, "*"))), strcat(reasons, "; ")));
    end
    // A value equal to the default is no choice of the caller's (opts
    // built from mvt_solve_defaults()).
    unused = [];
    defaults = mvt_solve_option_defaults();
    for field = explicit
        methods = strsplit(t(t(:, 1) == field, 2), " ");
        if ~or(methods == opts.method) & ~isequal(own(field), defaults(field)) then
            unused = [unused, field];
        end
    end
    if unused <> [] then
        verbs = ["is", "are"];
        warning(msprintf("%s: %s %s not used by opts.method = ""%s"": ignored.", fname, ..
            mvt_option_field_list(unused), verbs(min(2, size(unused, "*"))), opts.method));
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
