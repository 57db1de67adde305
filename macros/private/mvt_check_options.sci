// The options of mvt_check_sc in one table, and what is made of it: the
// defaults (mvt_check_defaults), the one check of the caller's options
// (mvt_check_options) and the option list of mvt_check_sc's help page,
// which tools/option-table.py writes from this file (and checks, in the
// test toolbox_option_table).  A new option is a row here and its use.

// One row per option, in the order of the help page and of the checks:
//   name     the field of opts;
//   kind     what it is, checked by mvt_check_option:
//            "number", "boolean"
//                              as every table's (mvt_option_check, in
//                              mvt_options.sci: a number within each range
//                              of accepts, in turn),
//            "steps"           integers from 0 to T-1, or [] for the
//                              default steps (mvt_check_default_steps),
//            "state bound"     a scalar, N x 1 or N x (T+1), without NaN,
//            "state vector"    a scalar or a vector of finite values, as
//                              many as accepts says ("N" or "2N"), all
//                              positive when accepts says "positive";
//   accepts  see kind: names of ranges, or words, separated by spaces;
//   default  its value, as Scilab reads it;
//   doc      one line of documentation, for the help page (`text` shown
//            as a literal).
function t = mvt_check_option_table()
    t = [
        "steps", "steps", "", "[]", "the steps at which the five derivative functions are compared (phi''s gradient is always compared at T); `[]`: at most 5 steps spread over 0..T-1, first and last included"
        "tol", "number", "positive", "1e-6", "the largest error of a right derivative"
        "delta", "number", "open_fraction", "1e-5", "the first relative step of the differences, h = delta max(1, |z_i|) for component z_i; for the gradient check h = delta max(1, max|u|). Where an entry disagrees, steps 10, 100, 1e3 and 1e4 times smaller follow, until one agrees or the differences stop converging; an entry is wrong only when no step agrees with it"
        "directions", "number", "count", "3", "the random directions of the gradient check; `0` skips it (the library is then not used)"
        "seed", "number", "count", "0", "the seed of those directions (the caller''s `rand` seed is restored)"
        "xmin", "state bound", "", "-%inf", "the lower bounds of the states that the gradient check hands to `mvt_J_sc` (formerly `etatinf`, still accepted with a warning)"
        "xmax", "state bound", "", "%inf", "the upper bounds of the states that the gradient check hands to `mvt_J_sc` (formerly `etatsup`, still accepted with a warning)"
        "alpha", "state vector", "N positive", "1", "the scales"
        "c", "number", "positive", "1", "the penalty coefficient"
        "p", "state vector", "2N", "0", "the multipliers"
        "vectorized", "boolean", "", "%f", "`%t`: the model functions take the steps of a pass at once, as `mvt_solve_sc` calls them with `opts.vectorized = %t` (u C x m, x N x m, k 1 x m; see its help): each function run on a control is called on all the steps `opts.steps` at once, its columns compared with calls on one step at a time, and its derivatives with differences of such calls, every step moved by its own step (phi and phi_etat as without)"
        "referee", "choice", "differences complex", """differences""", "what the derivative functions are compared with: `""differences""`, central differences by the step rule of `delta`; `""complex""`, the complex step of `mvt_derive_sc` at the same points, exact to rounding, with the tolerance `tol / 1e4`: a function that breaks the complex step (tested against differences first, see `mvt_derive_sc`) or a linked routine is compared with differences instead, which the report says"
        "quiet", "boolean", "", "%f", "`%t` prints nothing"
    ];
endfunction

// The former names of options, and the names that replaced them: a former
// name is accepted as its option with one warning.
function t = mvt_check_option_renamed()
    t = [
        "etatinf", "xmin"
        "etatsup", "xmax"
    ];
endfunction

// The defaults, every field of the table.
function opts = mvt_check_option_defaults()
    t = mvt_check_option_table();
    opts = struct();
    execstr("opts." + t(:, 1) + " = " + t(:, 4) + ";");
endfunction

// The default steps: at most five, spread over 0..T-1, first and last
// included.
function steps = mvt_check_default_steps(T)
    steps = unique(round(linspace(0, T - 1, min(T, 5))));
endfunction

// A bound of the option field: scalar, N x 1 or N x (T+1), expanded to
// N x (T+1).
function b = mvt_check_bound(opts, field, N, T)
    v = mvt_real_field("mvt_check_sc", opts, field, "A real matrix");
    if or(isnan(v)) then
        mvt_field_error("mvt_check_sc", field, "A real matrix without NaN");
    end
    if size(v, "*") == 1 then
        b = v * ones(N, T + 1);
    elseif and(size(v) == [N, 1]) then
        b = v * ones(1, T + 1);
    elseif and(size(v) == [N, T + 1]) then
        b = v;
    else
        mvt_field_error("mvt_check_sc", field, msprintf("A scalar, a %d-by-1 or a %d-by-%d matrix", N, N, T + 1));
    end
endfunction

// A vector of the option field with n finite values (a scalar stands for
// n equal values), as a column.
function v = mvt_check_vector(opts, field, n)
    v = mvt_real_field("mvt_check_sc", opts, field, "A real vector");
    if size(v, "*") == 1 then
        v = v * ones(n, 1);
    end
    if size(v, "*") <> n | (size(v, 1) <> 1 & size(v, 2) <> 1) then
        mvt_field_error("mvt_check_sc", field, msprintf("A scalar or a vector of %d values", n));
    end
    if ~and(abs(v) < %inf) then
        mvt_field_error("mvt_check_sc", field, "Finite values");
    end
    v = v(:);
endfunction

// The check of one option, a row of the table, by its kind, for N states
// and T steps; steps, bounds and vectors come back in their full forms.
function opts = mvt_check_option(opts, row, N, T)
    fname = "mvt_check_sc";
    field = row(1);
    kind = row(2);
    accepts = strsplit(row(3), " ")';
    if mvt_option_check(fname, opts, field, kind, accepts) then
        return
    end
    select kind
    case "steps" then
        steps = mvt_real_field(fname, opts, field, "A real vector");
        if steps == [] then
            steps = mvt_check_default_steps(T);
        end
        if ~and(steps >= 0 & steps <= T - 1 & steps == round(steps)) then
            mvt_field_error(fname, field, msprintf("Integers from 0 to %d", T - 1));
        end
        opts(field) = unique(matrix(steps, 1, -1));
    case "state bound" then
        opts(field) = mvt_check_bound(opts, field, N, T);
    case "state vector" then
        n = N;
        if accepts(1) == "2N" then
            n = 2 * N;
        end
        opts(field) = mvt_check_vector(opts, field, n);
        if or(accepts == "positive") & ~and(opts(field) > 0) then
            mvt_field_error(fname, field, "Positive values");
        end
    end
endfunction

// The options given under a former name moved to their names, with one
// warning that names them all; an option given under both is an error.
function moved = mvt_check_option_rename(fname, given)
    renamed = mvt_check_option_renamed();
    old = [];
    new = [];
    moved = struct();
    for field = fieldnames(given)'
        at = find(renamed(:, 1) == field);
        if at == [] then
            moved(field) = given(field);
            continue
        end
        if isfield(given, renamed(at, 2)) then
            error(msprintf("%s: Wrong value for input argument #%d: opts.%s and opts.%s set the same option: " + ..
                "one of them expected.", fname, 4, field, renamed(at, 2)));
        end
        moved(renamed(at, 2)) = given(field);
        old = [old, field];
        new = [new, renamed(at, 2)];
    end
    if old <> [] then
        verbs = ["is", "are"];
        warning(msprintf("%s: %s %s obsolete. Please use %s instead.", fname, mvt_option_field_list(old), ..
            verbs(min(2, size(old, "*"))), mvt_option_field_list(new)));
    end
endfunction

// Options given by the caller over the defaults, each field checked once,
// in the order of the table, for N states and T steps.
function opts = mvt_check_options(given, N, T)
    fname = "mvt_check_sc";
    if isstruct(given) & size(given, "*") == 1 then
        given = mvt_check_option_rename(fname, given);
    end
    opts = mvt_merge_options(fname, 4, mvt_check_option_defaults(), given);
    t = mvt_check_option_table();
    for i = 1:size(t, 1)
        opts = mvt_check_option(opts, t(i, :), N, T);
    end
endfunction
