// Internal functions shared by mvt_solve_sc and mvt_check_sc: option
// parsing, registration and release of the model, and the report of a
// model function that failed.  They are not part of the interface.

// The options given by the caller over the defaults.  given must be one
// struct whose fields are all known; position is its argument number.
function opts = mvt_merge_options(fname, position, defaults, given)
    opts = defaults;
    known = fieldnames(defaults);
    if ~isstruct(given) | size(given, "*") > 1 then
        error(msprintf("%s: Wrong type for input argument #%d: A structure expected.", fname, position));
    end
    fields = fieldnames(given);
    for i = 1:size(fields, "*")
        if ~or(fields(i) == known) then
            error(msprintf("%s: Wrong value for input argument #%d: Unknown field opts.%s.", ..
                fname, position, fields(i)));
        end
        opts(fields(i)) = given(fields(i));
    end
endfunction

function mvt_field_error(fname, field, what)
    error(msprintf("%s: Wrong value for field opts.%s: %s expected.", fname, field, what));
endfunction

function mvt_type_error(fname, field, what)
    error(msprintf("%s: Wrong type for field opts.%s: %s expected.", fname, field, what));
endfunction

// The field's value, which must be a real matrix.
function v = mvt_real_field(fname, opts, field, what)
    v = opts(field);
    if type(v) <> 1 | ~isreal(v) then
        mvt_type_error(fname, field, what);
    end
endfunction

function mvt_boolean_field(fname, opts, field)
    if type(opts(field)) <> 4 | size(opts(field), "*") <> 1 then
        mvt_type_error(fname, field, "A boolean");
    end
endfunction

function ok = mvt_is_positive(v)
    ok = v > 0 & v < %inf;
endfunction

function ok = mvt_is_count(v)
    ok = v >= 0 & v < %inf & v == round(v);
endfunction

function ok = mvt_is_positive_count(v)
    ok = v >= 1 & v < %inf & v == round(v);
endfunction

// The last error's message on one line, without the line ends some
// functions put in it.
function message = mvt_last_error()
    message = strcat(lasterror(), " ");
    message = stripblanks(strsubst(strsubst(message, ascii(13), ""), ascii(10), " "));
endfunction

// The roles of the model functions, in the order of mvt_setf_sc, as the
// host's role table holds them: name (the role of mvt_model_sc), with_u
// (whether the role takes a control: phi and phi_x take x and k only),
// rows and cols (the shape of its output: "1", "N" a row or column per
// state, "C" per control) and what (the role in words), each a row with a
// column per role.  Asked from the host at each call (a few microseconds,
// less than building the struct in Scilab).
function roles = mvt_role_table()
    roles = mvt_model_sc([], "roles");
endfunction

// How many roles the host's table has: the model's function count.
function n = mvt_role_count()
    n = size(mvt_role_table().name, "*");
endfunction

// The interior point's status names, as the host names them: "converged",
// "iteration-limit", "precision-limit", "infeasible", "unbounded",
// "failed", "stopped" and "running" (an iteration's, not a solve's).
function names = mvt_status_names()
    names = mvt_model_sc([], "statuses");
endfunction

// The kinds of a model function's failure that mvt_ipm_sc reports, as the
// host names them: "error", "ierr", "size", "unlinked", "nan", "inf".
function kinds = mvt_failure_kinds()
    kinds = mvt_model_sc([], "failures");
endfunction

// The rows and columns of the output of role m with N states and C
// controls.
function [rows, cols] = mvt_role_shape(m, N, C)
    roles = mvt_role_table();
    sizes = [1, N, C];
    rows = sizes(find(roles.rows(m) == ["1", "N", "C"]));
    cols = sizes(find(roles.cols(m) == ["1", "N", "C"]));
endfunction

// What the eight model functions are, in the order of mvt_setf_sc.
function what = mvt_model_roles()
    roles = mvt_role_table();
    what = roles.what;
endfunction

// The model's names checked: 8 strings, or a list of 8 entries, each a
// string or list("name", p1, ...), whose parameters p1, ... follow k in
// every call of that function (a linked routine's must be one real
// vector).  strings are the 8 names, params a list of 8 lists (list() for
// a plain name), kinds what each name stands for ("function", "routine"
// or ""), all from one request to the host, which reads, resolves and
// checks them once.  Malformed entries are refused, naming argument #1.
function [strings, params, kinds] = mvt_model_entries(fname, names)
    if ~isdef("mvt_model_sc") then
        error(msprintf("%s: mvt_model_sc is not defined (cleared by clearfun?): load the toolbox again.", fname));
    end
    [strings, params, kinds, refusal] = mvt_model_sc(names, "model");
    if refusal <> "" then
        error(msprintf("%s: %s", fname, refusal));
    end
endfunction

// Model function m of names (8 strings or the list of mvt_model_entries)
// run at (u, x, k) (x and k for phi and phi_x), its parameters after k,
// as a request runs it: mvt_model_sc hides the variables of the caller's
// scopes from a Scilab function, and runs a routine on copies.  Errors are
// the function's own.
function v = mvt_model_run(names, m, u, x, k)
    roles = mvt_role_table();
    e = names(m);
    params = list();
    if type(e) == 15 then
        params = list(e(2:$));
        e = e(1);
    end
    if roles.with_u(m) then
        v = mvt_model_sc(e, roles.name(m), u, x, k, params(:));
    else
        v = mvt_model_sc(e, roles.name(m), x, k, params(:));
    end
endfunction

// Registers the model functions with setf, one input per role: names is a
// string per role or the list of mvt_model_entries (mvt_setf_sc records
// the parameters of its list entries until the next registration or
// mvt_washup_sc).
function mvt_register(setf, names)
    inputs = list();
    for m = 1:mvt_role_count()
        inputs(m) = names(m);
    end
    setf(inputs(:));
endfunction

// Releases the library's work storage with washup: "" or the message of
// its failure.
function message = mvt_release(washup)
    message = "";
    try
        washup();
    catch
        message = mvt_last_error();
    end
endfunction

// Why the library's evaluation that failed with the message reason
// failed, in the words of the model function: "name (role) raised an
// error at step k: its message", or "" when reason is not the library's
// internal error or no model function failed (the host keeps the record
// of the request: mvt_failure_sc).
function text = mvt_model_failure(names, reason)
    text = "";
    if ~isdef("mvt_failure_sc") | strindex(reason, ": Internal error") == [] then
        return
    end
    [message, name, step] = mvt_failure_sc();
    if message == "" then
        return
    end
    // The roles of that name; none when it is not one of the model's
    // (a function that another model's call left the record to).
    roles = mvt_model_roles();
    matched = roles(matrix(names, 1, -1) == name);
    role = "model function";
    if matched <> [] then
        role = strcat(matched, ", ");
    end
    text = msprintf("%s (%s) raised an error at step %d: %s", name, role, step, message);
endfunction

// The step rule of the derivative checks, mvt_solve_sc's gradient test
// and mvt_check_sc: a central difference (F(h) - F(-h)) / (2h) is off by
// its truncation error, which grows with h where F is far from linear
// (stiff or unstable models), and by its rounding, which grows as h
// shrinks.  No single step suits every model, so the differences are
// taken at h0 and at steps ten, a hundred, ... up to
// mvt_difference_count() - 1 decades smaller, until every entry of the
// derivative a agrees with one of them: |a - D| <= tol max(floor_value,
// |D|) + rounding eps max(1, |F(h)|, |F(-h)|) / h, plus, from the second
// step on, a tenth of the distance to the previous step's difference (at
// most 1e-3 max(floor_value, |D|)): the error estimate of two steps.
// Once the differences of an entry nearly agree (within 1e-2) and move
// more than at the step before, rounding rules them and smaller steps
// are not taken for it.
// Each entry keeps the agreeing difference closest to a, so a derivative
// is called wrong only when no step agrees with it (it then keeps the
// difference nearest to that of the step before: the steadiest).
// F(context, z) is the function at the coordinate z (a column); the steps
// are taken from z0, rounded so that z0 + h and z0 - h are exact.  z0 and
// h0 may also be rows of m coordinates, one per column of a function that
// is evaluated on m points at once (a vectorized model on m steps): F then
// returns count x m values, column j those at coordinate j, and a holds
// them in the same order.  D the
// differences kept, ok where they agree, tried the number of steps taken
// (2 calls of F each).
function [D, ok, tried] = mvt_difference_steps(F, context, z0, a, h0, tol, floor_value, rounding)
    a = a(:);
    D = %nan * ones(a);
    ok = zeros(a) == 1;
    settled = ok;
    error_kept = %inf * ones(a);
    gap_kept = %inf * ones(a);
    frozen = ok;
    mvt_difference_h = h0;
    for tried = 1:mvt_difference_count()
        step = (z0 + mvt_difference_h) - z0;
        up = F(context, z0 + step);
        down = F(context, z0 - step);
        per = mvt_difference_spread(step, size(a, "*"));
        Dh = (up(:) - down(:)) ./ (2 * per);
        allowance = tol * max(floor_value, abs(Dh)) + ..
            rounding * %eps * max([ones(a), abs(up(:)), abs(down(:))], "c") ./ per;
        settled = settled | (abs(a - Dh) <= allowance & ~frozen);
        gap = %inf * ones(a);
        if tried > 1 then
            // A tenth of how far the last two differences are apart: the
            // truncation error of this one is about a hundredth, and its
            // rounding grows when the function's own error exceeds eps
            // (unstable dynamics amplify theirs).  Never more than 1e-3
            // of |D|: differences that far apart are no verdict either way.
            gap = abs(Dh - previous);
            allowance = allowance + min(gap / 10, 1e-3 * max(floor_value, abs(Dh)));
        end
        previous = Dh;
        err = abs(a - Dh) ./ max(floor_value, abs(Dh));
        agrees = abs(a - Dh) <= allowance;
        // An entry that agrees keeps its closest agreeing difference; one
        // that does not (yet), the steadiest: nearest to the step before.
        closer = ~frozen & agrees & (~ok | err < error_kept);
        steadier = ~frozen & ~ok & ~agrees & (tried == 1 | gap < gap_kept);
        D(closer | steadier) = Dh(closer | steadier);
        error_kept(closer) = err(closer);
        gap_kept(steadier) = gap(steadier);
        ok = ok | (agrees & ~frozen);
        // Once differences that nearly agree (within 1e-2) move more
        // than at the step before, rounding rules them: smaller steps
        // can only be worse.
        if tried > 2 then
            frozen = frozen | (gap >= gap_before & gap_before <= 1e-2 * max(floor_value, abs(Dh)));
        end
        gap_before = gap;
        // Smaller steps while an entry agrees only within the estimate.
        if and(settled | frozen) then
            return
        end
        mvt_difference_h = mvt_difference_h / 10;
    end
endfunction

// The step of each of the n entries of a difference: step, one per
// coordinate, repeated for the n / size(step, "*") values at each.
function per = mvt_difference_spread(step, n)
    per = step;
    if size(step, "*") > 1 then
        per = matrix(ones(n / size(step, "*"), 1) * matrix(step, 1, -1), -1, 1);
    end
endfunction

// How many steps the step rule tries at most: h0 down to h0 / 1e4.
function n = mvt_difference_count()
    n = 5;
endfunction
