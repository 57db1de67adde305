// mvt_check_sc and its local functions; its description follows its
// function line, where head_comments finds it.

// What a model function returned, in words, when it cannot be used.
function text = mvt_check_describe(v)
    if type(v) <> 1 then
        text = "a value of type " + typeof(v);
    elseif ~isreal(v) then
        text = "complex values";
    elseif size(v, "*") == 1 then
        text = "1 value";
    else
        text = msprintf("%d values", size(v, "*"));
    end
endfunction

// Runs model function m of the table (see mvt_check_table) on u, x and k
// (on x and k for phi and phi_x) and returns its first count values as
// a column.  The host runs it as mvt_J_sc does, a Scilab function with the
// variables here out of its sight.  An error raised by the function, or an
// output that is not a real matrix of at least count values, is raised
// again with a message that names the function, its role and the step.
function v = mvt_check_eval(model, m, u, x, k, count)
    try
        v = mvt_model_run(model.entries, m, u, x, k);
    catch
        error(msprintf("%s: %s (%s) raised an error at step %d: %s", "mvt_check_sc", model.names(m), ..
            model.what(m), k, mvt_last_error()));
    end
    if type(v) <> 1 | ~isreal(v) | size(v, "*") < count then
        wanted = "a real number";
        if count > 1 then
            wanted = msprintf("a real matrix of at least %d values", count);
        end
        error(msprintf("%s: %s (%s) returned %s at step %d: %s expected.", "mvt_check_sc", ..
            model.names(m), model.what(m), mvt_check_describe(v), k, wanted));
    end
    v = matrix(v(1:count), -1, 1);
endfunction

// The layout of a vectorized model function's output on m steps, read
// in this one place: f N x m, f_x N x N x m, f_u N x C x m, L 1 x m, L_x
// N x m, L_u C x m, that is the rows x cols output of each step (by
// columns, as the library reads it) after the one before; any array of
// rows * cols * m values in that order reads the same.  V has one column
// per step; shape says in words what is expected.
function V = mvt_check_columns(v, rows, cols, m)
    V = matrix(v, rows * cols, m);
endfunction

function text = mvt_check_batch_shape(rows, cols, m)
    if cols == 1 then
        text = msprintf("a %d-by-%d matrix", rows, m);
    else
        text = msprintf("a %d-by-%d-by-%d array", rows, cols, m);
    end
endfunction

// The steps of a batch, for a message: "0, 12, 25".
function text = mvt_check_step_list(steps)
    text = strcat(string(steps), ", ");
endfunction

// Runs model function m on the steps K at once (the vectorized form: u
// C x m, x N x m, K 1 x m) and returns its values, one column per step
// (mvt_check_columns).  An error, or an output that is not a real array of
// rows * cols * m values, is raised again naming the function, its role
// and the steps.
function V = mvt_check_eval_steps(model, m, U, X, K, rows, cols)
    n = size(K, "*");
    try
        v = mvt_model_run(model.entries, m, U, X, K);
    catch
        error(msprintf("%s: %s (%s) raised an error on the steps %s at once: %s", "mvt_check_sc", ..
            model.names(m), model.what(m), mvt_check_step_list(K), mvt_last_error()));
    end
    if type(v) <> 1 | ~isreal(v) | size(v, "*") <> rows * cols * n then
        error(msprintf("%s: %s (%s) returned %s on the steps %s at once: %s (%d values) expected.", ..
            "mvt_check_sc", model.names(m), model.what(m), mvt_check_describe(v), mvt_check_step_list(K), ..
            mvt_check_batch_shape(rows, cols, n), rows * cols * n));
    end
    V = mvt_check_columns(v, rows, cols, n);
endfunction

// Model function m on the steps of the context at once, with component i
// of u (wrt 1) or x (wrt 2) set to the row z, one value per step: the
// function of m variables that the step rule differentiates together.
function v = mvt_check_at_steps(context, z)
    [model, m, U, X, K, rows, cols, wrt, i] = context(:);
    if wrt == 1 then
        U(i, :) = matrix(z, 1, -1);
    else
        X(i, :) = matrix(z, 1, -1);
    end
    v = mvt_check_eval_steps(model, m, U, X, K, rows, cols);
    v = v(:);
endfunction

// Model function m at (u, x, k) with component i of u (wrt 1) or x
// (wrt 2) set to z: the function of one variable that the step rule
// differentiates.
function v = mvt_check_at(context, z)
    [model, m, u, x, k, count, wrt, i] = context(:);
    if wrt == 1 then
        u(i) = z;
    else
        x(i) = z;
    end
    v = mvt_check_eval(model, m, u, x, k, count);
endfunction

// Central differences of model function m (f, L or phi, giving count
// values) at (u, x, k) with respect to u (wrt 1) or x (wrt 2), one column
// per component of u or x, by the step rule of mvt_difference_steps from
// the step delta max(1, |z_i|): each entry is the difference closest to
// A, the derivative function's values (count x n), within tol.
function [D, agrees] = mvt_check_differences(model, m, u, x, k, count, wrt, delta, A, tol)
    if wrt == 1 then
        z = u;
    else
        z = x;
    end
    n = size(z, "*");
    D = zeros(count, n);
    agrees = D == 0;
    for i = 1:n
        context = list(model, m, u, x, k, count, wrt, i);
        [D(:, i), agrees(:, i)] = mvt_difference_steps(mvt_check_at, context, z(i), A(:, i), ..
            delta * max(1, abs(z(i))), tol, 1, 0);
    end
endfunction

// Worst error |A - D| / max(1, |D|) over the entries and its row and
// column; a NaN counts as an infinite error.  When some entries do not
// agree (agrees, optional), the worst of those.
function [e, row, col] = mvt_check_worst(A, D, agrees)
    E = abs(A - D) ./ max(1, abs(D));
    E(isnan(E)) = %inf;
    if argn(2) > 2 & ~and(agrees) then
        E(agrees) = -1;
    end
    [e, at] = max(E(:));
    [row, col] = ind2sub(size(E), at);
endfunction

// The model: names, the entries they came in (with their parameters) and
// what each role is, one column per role.
function model = mvt_check_model(names, entries)
    model = struct();
    model.names = matrix(names, 1, -1);
    model.entries = entries;
    model.what = mvt_model_roles();
endfunction

// The five derivative functions: position in names (the role), the name
// the report gives its role, position of the function it belongs to,
// argument (1 u, 2 x), and its shape as the library reads it (the role
// table's).
function table = mvt_check_table(N, C)
    table = struct();
    table.position = [2, 3, 5, 6, 8];
    roles = mvt_role_table();
    table.role = roles.name(table.position);
    table.base = [1, 1, 4, 4, 7];
    table.wrt = [1, 2, 1, 2, 2];
    table.rows = zeros(1, 5);
    table.cols = zeros(1, 5);
    for i = 1:5
        [rows, cols] = mvt_role_shape(table.position(i), N, C);
        table.rows(i) = rows;
        table.cols(i) = cols;
    end
endfunction

// An empty record of one derivative function.
function r = mvt_check_record(model, table, i)
    r = struct("name", model.names(table.position(i)), "role", table.role(i), ..
        "what", model.what(table.position(i)), "of", model.names(table.base(i)), ..
        "error", -%inf, "step", %nan, "entry", [%nan, %nan], "value", %nan, "expected", %nan, ..
        "transpose_error", -%inf, "transposed", %f, "checked", %f, "agrees", %t, "ok", %f, "message", "", ..
        "referee", "central differences", "unrefereed", "");
endfunction

// Compares derivative function i of the table with the complex step of
// the function it belongs to at step k, (u, x), within tol, and keeps the
// worst in the record r.  Where the complex step cannot serve (a linked
// routine, or a complex evaluation that fails or disagrees with central
// differences), the record says why in r.unrefereed and the comparison is
// with central differences, by the step rule of delta and the tolerance
// tol_differences.
function r = mvt_check_compare_complex(r, model, table, i, u, x, k, delta, tol, tol_differences)
    m = table.base(i);
    how = mvt_derive_how(table.position(i), model.entries(m));
    if r.unrefereed == "" then
        if how.kind <> "function" then
            r.unrefereed = msprintf("""%s"" is a linked routine", how.name);
        else
            r.unrefereed = mvt_derive_disagreement(how, u, x, k, %f);
        end
        if r.unrefereed <> "" then
            r.referee = "central differences";
        end
    end
    if r.unrefereed <> "" then
        r = mvt_check_compare(r, model, table, i, u, x, k, delta, tol_differences);
        return
    end
    r.referee = "the complex step";
    R = table.rows(i);
    Q = table.cols(i);
    A = matrix(mvt_check_eval(model, table.position(i), u, x, k, R * Q), R, Q);
    n = size(x, "*");
    if how.wrt == "u" then
        n = size(u, "*");
    end
    D = matrix(mvt_derive_shaped(how, mvt_derive_rows(how, u, x, k), n), R, Q);
    r = mvt_check_keep(r, A, D, abs(A - D) <= tol * max(1, abs(D)), k);
endfunction

// Compares derivative function i of the table with central differences
// at step k, (u, x), and keeps the worst in the record r.
function r = mvt_check_compare(r, model, table, i, u, x, k, delta, tol)
    R = table.rows(i);
    Q = table.cols(i);
    A = matrix(mvt_check_eval(model, table.position(i), u, x, k, R * Q), R, Q);
    m = table.base(i);
    roles = mvt_role_table();
    if roles.rows(m) == "1" then
        // Gradient of a scalar: one row of differences, a column here.
        [D, agrees] = mvt_check_differences(model, m, u, x, k, 1, table.wrt(i), delta, A', tol);
        D = D';
        agrees = agrees';
    else
        [D, agrees] = mvt_check_differences(model, m, u, x, k, R, table.wrt(i), delta, A, tol);
    end
    r = mvt_check_keep(r, A, D, agrees, k);
endfunction

// Keeps in the record r the worst of the derivative function's values A
// at step k against the differences D (agrees where they agree).
function r = mvt_check_keep(r, A, D, agrees, k)
    [R, Q] = size(A);
    [e, row, col] = mvt_check_worst(A, D, agrees);
    here = and(agrees);
    if ~here & r.agrees then
        // Once an entry disagrees at every difference step, the worst of
        // those is reported, not an error that a step explained.
        r.error = -%inf;
    end
    r.agrees = r.agrees & here;
    if e > r.error & here == r.agrees then
        r.error = e;
        r.step = k;
        r.entry = [row, col];
        r.value = A(row, col);
        r.expected = D(row, col);
    end
    // The values read the other way round: what a function that returns
    // one column per component of f gives.
    At = matrix(A, Q, R)';
    r.transpose_error = max(r.transpose_error, mvt_check_worst(At, D));
endfunction

// Compares derivative function i of the table of a vectorized model with
// central differences on the steps K at once (U, X: their controls and
// states, one column each): each of the function and the one it belongs to
// is called on all the steps in one call, every step moved by its own
// difference step; the record r keeps the worst as mvt_check_compare does.
function r = mvt_check_compare_steps(r, model, table, i, U, X, K, delta, tol)
    R = table.rows(i);
    Q = table.cols(i);
    n = size(K, "*");
    A = mvt_check_eval_steps(model, table.position(i), U, X, K, R, Q);
    m = table.base(i);
    [rows, cols] = mvt_role_shape(m, size(X, 1), size(U, 1));
    wrt = table.wrt(i);
    if wrt == 1 then
        Z = U;
    else
        Z = X;
    end
    D = zeros(R * Q, n);
    agrees = D == 0;
    for c = 1:size(Z, 1)
        if rows == 1 then
            at = c;                     // a gradient: entry c of each column
        else
            at = (c - 1) * R + (1:R);   // a Jacobian: its column c
        end
        context = list(model, m, U, X, K, rows, cols, wrt, c);
        z = Z(c, :);
        [d, ok] = mvt_difference_steps(mvt_check_at_steps, context, z, A(at, :), delta * max(1, abs(z)), tol, 1, 0);
        D(at, :) = matrix(d, -1, n);
        agrees(at, :) = matrix(ok, -1, n);
    end
    for j = 1:n
        r = mvt_check_keep(r, matrix(A(:, j), R, Q), matrix(D(:, j), R, Q), matrix(agrees(:, j), R, Q), K(j));
    end
endfunction

// The columns check of a vectorized model: a record per role run on a
// control (L, L_u, L_x, f, f_u, f_x).
function c = mvt_check_columns_record(model, m)
    roles = mvt_role_table().name;
    c = struct("name", model.names(m), "role", roles(m), "what", model.what(m), "checked", %f, "ok", %f, ..
        "error", -%inf, "column", %nan, "step", %nan, "entry", %nan, "value", %nan, "expected", %nan, "message", "");
endfunction

// How far apart the columns of a call on several steps and the calls on
// one step may be: the rounding of a product summed in another order.
function t = mvt_check_columns_tol()
    t = 1e-12;
endfunction

// Model function m of a vectorized model on the steps K at once against
// the same function on each step alone: column j of the one call must be
// the call on step K(j) (a function that mixes the columns, reading
// x(:, 1) or summing over them, is wrong).  Keeps the worst difference
// |a - b| / max(1, |b|) in the record c.
function c = mvt_check_apart(c, model, m, U, X, K)
    [rows, cols] = mvt_role_shape(m, size(X, 1), size(U, 1));
    V = mvt_check_eval_steps(model, m, U, X, K, rows, cols);
    for j = 1:size(K, "*")
        v = mvt_check_eval(model, m, U(:, j), X(:, j), K(j), rows * cols);
        E = abs(V(:, j) - v) ./ max(1, abs(v));
        E(isnan(E)) = %inf;
        E(isnan(V(:, j)) & isnan(v)) = 0;
        [e, at] = max(E);
        if e > c.error then
            c.error = e;
            c.column = j;
            c.step = K(j);
            c.entry = at;
            c.value = V(at, j);
            c.expected = v(at);
        end
    end
    c.checked = %t;
    c.ok = c.error <= mvt_check_columns_tol();
    if c.ok then
        c.message = msprintf("%s (%s) gives on the steps at once what it gives on each step alone " + ..
            "(worst difference %.1e).", c.name, c.what, c.error);
    else
        c.message = msprintf("%s (%s) mixes the columns of the steps: called on the steps %s at once, its " + ..
            "column %d (step %d) gives %.10g in entry %d where a call on step %d alone gives %.10g (difference " + ..
            "%.1e).", c.name, c.what, mvt_check_step_list(K), c.column, c.step, c.value, c.entry, c.step, ..
            c.expected, c.error);
    end
endfunction

// Settles the record once every step was compared (or not).
function r = mvt_check_settle(r, tol, reason)
    what = msprintf("%s, the %s of %s,", r.name, mvt_check_kind(r.what), r.of);
    if ~r.checked then
        r.ok = %f;
        r.transposed = %f;
        r.message = msprintf("%s was not checked: %s", r.name, reason);
        return
    end
    r.ok = r.agrees;
    r.transposed = ~r.ok & r.transpose_error <= tol;
    referee = r.referee;
    if referee == "central differences" then
        gives = "give";
    else
        gives = "gives";
    end
    at = msprintf("at step %d, entry (%d,%d), it returns %.10g where %s %s %.10g", ..
        r.step, r.entry(1), r.entry(2), r.value, referee, gives, r.expected);
    if r.unrefereed <> "" then
        // Asked for the complex step, which cannot serve here.
        referee = msprintf("central differences (the complex step cannot referee it: %s)", r.unrefereed);
    end
    if r.ok then
        r.message = msprintf("%s agrees with %s (worst error %.1e).", what, referee, r.error);
    elseif r.transposed then
        r.message = msprintf("%s is transposed: it returns one column per component of f instead of one row " + ..
            "(its transpose agrees, worst error %.1e); %s.", what, r.transpose_error, at);
    else
        r.message = msprintf("%s is wrong: %s (error %.1e).", what, at, r.error);
        if r.unrefereed <> "" then
            r.message = msprintf("%s is wrong: %s (error %.1e; the complex step cannot referee it: %s).", what, at, ..
                r.error, r.unrefereed);
        end
    end
endfunction

// What the gradient check says of the directions whose differences
// crossed the penalty's kink: "" when none did.
function text = mvt_check_kinks(g)
    text = "";
    if g.kinks > 0 then
        text = msprintf("; along %d of them the differences crossed a bound''s kink, and the gradient with " + ..
            "every bound active was compared instead", g.kinks);
    end
endfunction

// "state Jacobian" of "state Jacobian of f".
function kind = mvt_check_kind(what)
    kind = part(what, 1:strindex(what, " of ") - 1);
endfunction

// When mvt_J_sc failed: runs every model function at every step to find
// the one that fails; raises its message, or the library's when none does.
function mvt_check_find_failure(model, u, x, library_message)
    [C, T] = size(u);
    N = size(x, 1);
    roles = mvt_role_table();
    R = size(roles.name, "*");
    counts = zeros(1, R);
    for m = 1:R
        [rows, cols] = mvt_role_shape(m, N, C);
        counts(m) = rows * cols;
    end
    // The roles run on a control at every step, then the others at T.
    for k = 0:T-1
        for m = find(roles.with_u)
            mvt_check_eval(model, m, u(:, k + 1), x(:, k + 1), k, counts(m));
        end
    end
    for m = find(~roles.with_u)
        mvt_check_eval(model, m, [], x(:, T + 1), T, counts(m));
    end
    error(msprintf("%s: mvt_J_sc failed: %s", "mvt_check_sc", library_message));
endfunction

// FI of mvt_J_sc with the controls moved by t along the direction of the
// context.
function FI = mvt_check_cost_along(context, t)
    [u, d, x0, lo, hi, alpha, c, p] = context(:);
    FI = mvt_J_sc(u + t * d, x0, lo, hi, alpha, c, p);
endfunction

// Whether the penalty's active set (the scaled bound values g + p/c
// above 0) differs between the controls moved by t and by -t along the
// direction of the context: the penalty's second derivative jumps there,
// and central differences across that kink can be off by about c times
// the state's change squared over t, at every step (unstable dynamics make
// that change large).
function crossed = mvt_check_crosses_kink(context, t)
    [u, d, x0, lo, hi, alpha, c, p] = context(:);
    rows = 2 * size(x0, "*");
    shift = (p / c) * ones(1, size(u, 2) + 1);
    up = matrix(mvt_T_sc(u + t * d, x0, lo, hi, alpha), rows, -1) + shift;
    down = matrix(mvt_T_sc(u - t * d, x0, lo, hi, alpha), rows, -1) + shift;
    crossed = or((up > 0) <> (down > 0));
endfunction

// The gradient check: grd of mvt_J_sc against central differences of FI
// along random unit directions, by the step rule of mvt_difference_steps
// from the step opts.delta max(1, max(|u|)).  A direction that no step
// agrees with while its differences cross the penalty's kink is checked
// again on the cost whose bounds are all active near x (lower and upper
// bound x + alpha, c = 1, p = 0): smooth, it reads the same derivatives.
function g = mvt_check_gradient(g, model, u, x0, x, opts)
    [C, T] = size(u);
    names = model.names;
    lo = opts.xmin;
    hi = opts.xmax;
    alpha = opts.alpha;
    c = opts.c;
    p = opts.p;
    mvt_register(mvt_setf_sc, model.entries);
    try
        [FI, grd] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
    catch
        reason = mvt_last_error();
        failure = mvt_model_failure(names, reason);
        if failure <> "" then
            error(msprintf("%s: %s", "mvt_check_sc", failure));
        end
        mvt_check_find_failure(model, u, x, reason);
    end
    seed = rand("seed");
    rand("seed", opts.seed);
    directions = rand(C * T, opts.directions, "normal");
    rand("seed", seed);
    h = opts.delta * max(1, max(abs(u)));
    g.error = -%inf;
    g.agrees = %t;
    g.kinks = 0;
    for j = 1:opts.directions
        d = directions(:, j) / norm(directions(:, j));
        value = grd(:)' * d;
        try
            context = list(u, matrix(d, C, T), x0, lo, hi, alpha, c, p);
            [expected, agrees] = mvt_difference_steps(mvt_check_cost_along, context, 0, value, h, opts.tol, 1, 0);
            if ~agrees & mvt_check_crosses_kink(context, h / 10^(mvt_difference_count() - 1)) then
                // No verdict across the kink: the same direction on the
                // cost whose bounds are all active near x, a smooth one.
                smooth = x + alpha * ones(1, T + 1);
                context = list(u, matrix(d, C, T), x0, smooth, smooth, alpha, 1, zeros(p));
                [FI_smooth, grd_smooth] = mvt_J_sc(u, x0, smooth, smooth, alpha, 1, zeros(p));
                value = grd_smooth(:)' * d;
                [expected, agrees] = mvt_difference_steps(mvt_check_cost_along, context, 0, value, h, opts.tol, ..
                    1, 0);
                g.kinks = g.kinks + 1;
            end
        catch
            reason = mvt_last_error();
            failure = mvt_model_failure(names, reason);
            if failure <> "" then
                reason = reason + "; " + failure;
            end
            error(msprintf("%s: mvt_J_sc failed with the controls moved along direction %d: %s", ..
                "mvt_check_sc", j, reason));
        end
        e = mvt_check_worst(value, expected);
        if ~agrees & g.agrees then
            g.error = -%inf;
        end
        g.agrees = g.agrees & agrees;
        if e > g.error & agrees == g.agrees then
            g.error = e;
            g.direction = j;
            g.value = value;
            g.expected = expected;
        end
    end
    g.checked = %t;
endfunction

function mvt_check_print(report, N, C, T)
    fns = report.functions;
    w = length("function");
    wc = max(length("gradient of mvt_J_sc"), length("columns of f_x"));
    for i = 1:size(fns, "*")
        w = max(w, length(fns(i).name));
        wc = max(wc, length(mvt_check_kind(fns(i).what) + " of " + fns(i).of));
    end
    if report.vectorized then
        for m = 1:size(report.columns, "*")
            w = max(w, length(report.columns(m).name));
        end
    end
    batch = "";
    if report.vectorized then
        batch = " (vectorized: at once)";
    end
    referee = "";
    if report.referee == "complex" then
        referee = msprintf(", %.0e against the complex step", report.tol / 1e4);
    end
    mprintf("%s: N = %d, C = %d, T = %d; steps %s%s, phi at %d; tolerance %.0e%s\n", "mvt_check_sc", N, C, T, ..
        strcat(string(report.steps), " "), batch, T, report.tol, referee);
    name = "%-" + string(w) + "s  %-" + string(wc) + "s  ";
    head = name + "%9s %5s %7s  %s\n";
    row = name + "%9.1e %5d %7s  %s\n";
    mprintf(head, "function", "checks", "error", "step", "entry", "result");
    for i = 1:size(fns, "*")
        r = fns(i);
        if ~r.checked then
            mprintf(head, r.name, ..
                mvt_check_kind(r.what) + " of " + r.of, "-", "-", "-", "not checked");
            continue
        end
        result = "ok";
        if r.transposed then
            result = "TRANSPOSED";
        elseif ~r.ok then
            result = "WRONG";
        end
        mprintf(row, r.name, mvt_check_kind(r.what) + " of " + r.of, r.error, r.step, ..
            msprintf("(%d,%d)", r.entry(1), r.entry(2)), result);
    end
    if report.vectorized then
        for m = 1:size(report.columns, "*")
            c = report.columns(m);
            what = "columns of " + c.role;
            if ~c.checked then
                mprintf(head, c.name, what, "-", "-", "-", "not checked");
                continue
            end
            result = "ok";
            if ~c.ok then
                result = "MIXED";
            end
            mprintf(row, c.name, what, c.error, c.step, msprintf("(%d,%d)", c.entry, c.column), result);
        end
    end
    g = report.gradient;
    label = name;
    if g.checked then
        result = "ok";
        if ~g.ok then
            result = "WRONG";
        end
        mprintf(label + "%9.1e %13s  %s\n", "grd", "gradient of mvt_J_sc", g.error, ..
            msprintf("%d directions", g.directions), result);
    elseif g.directions > 0 then
        mprintf(label + "%9s %13s  %s\n", "grd", "gradient of mvt_J_sc", "-", "-", "not checked");
    end
    derived = fieldnames(report.derived);
    if derived <> [] then
        said = [];
        for role = derived'
            said = [said, role + " by " + report.derived(role)];
        end
        mprintf("derived (mvt_derive_sc): %s\n", strcat(said, ", "));
    end
    mprintf("%s\n", report.message);
endfunction

function report = mvt_check_sc(names, u, x0, varargin)
    // mvt_check_sc: checks the derivatives of a model before it is optimised.
    //
    //   report = mvt_check_sc(names, u, x0 [, opts])
    //
    // names      1x8 strings, the model functions in the order of mvt_setf_sc:
    //            L, L_u, L_x, f, f_u, f_x, phi, phi_x; or a
    //            list of 8 entries, each a name or list("name", p1, ...),
    //            as mvt_solve_sc takes them, "" where a derivative is not
    //            given, or L, f and phi alone: the missing ones are derived
    //            (mvt_derive_sc) and checked as the others
    // u       C x T control sequence (T >= 1) at which the model is checked
    // x0  N values, the initial state
    // opts       optional struct; every field is optional (see mvt_check_defaults)
    //
    // The trajectory of u is simulated by calling f directly.  At the steps
    // opts.steps (a few spread over 0..T-1 by default), each of f_u, f_x,
    // L_u and L_x is compared with central differences of the function it
    // belongs to (f or L) with respect to u or x; phi_x is compared with
    // central differences of phi at the final state, at step T.  The
    // difference for component i uses the step h = opts.delta * max(1, |z_i|),
    // rounded so that z_i + h and z_i - h are exact; where an entry
    // disagrees, steps 10, 100, 1e3 and 1e4 times smaller follow, until a
    // step agrees or the differences stop converging (rounding).  An entry
    // is wrong only when no step agrees with it; two successive steps also
    // give an error estimate of the difference (a tenth of their distance,
    // at most 1e-3 of it), which a stiff or unstable model needs.
    //
    // The error of one entry is |a - b| / max(1, |b|), a the value the
    // derivative function returns, b the central difference: a relative error
    // for large derivatives, an absolute one for derivatives below 1.  A
    // derivative function is right when its worst error over the sampled steps
    // is at most opts.tol.  A Jacobian that is wrong while its transpose is
    // right is reported as transposed: the library wants one row per
    // component of f.
    //
    // Then the whole gradient grd of mvt_J_sc (the model registered with
    // mvt_setf_sc, the bounds opts.xmin and opts.xmax, the scales
    // opts.alpha, the penalty coefficient opts.c and the multipliers opts.p)
    // is compared with central differences of its cost FI along
    // opts.directions random unit directions in the space of the controls,
    // with the first step opts.delta * max(1, max(|u|)) and the same
    // rule.  This catches a derivative that is wrong only at steps that were
    // not sampled.  The penalty has a continuous first derivative but not a
    // second one: differences that cross a bound's kink are no verdict, so a
    // direction that disagrees across one is compared again on the cost with
    // every bound active near the trajectory (lower and upper bound x +
    // alpha, c = 1, p = 0), which reads the same derivatives.
    // The work storage of the library is released at the end.
    //
    // With opts.referee = "complex" each hand-written derivative is
    // compared instead with the complex step of the function it belongs to
    // (mvt_derive_sc) at the same points, within opts.tol / 1e4: it is
    // exact to rounding, so the tolerance is tighter.  Where the complex
    // step cannot serve (a linked routine, or a complex evaluation that
    // fails or disagrees with central differences at the first step), the
    // derivative is compared with central differences as above, and its
    // message says why.
    //
    // With opts.vectorized = %t the model is of the vectorized form (u
    // C x m, x N x m, k 1 x m; f N x m, f_x N x N x m, f_u N x C x m,
    // L 1 x m, L_x N x m, L_u C x m; phi and phi_x as without).
    // Each of L, L_u, L_x, f, f_u and f_x is called on all the
    // steps opts.steps at once, and each column of that call compared with
    // the function called on that step alone: a function that mixes the
    // columns (reads x(:, 1), sums over them) is reported with its role
    // and the column.  The four derivative functions are compared with
    // differences of calls on all the steps at once, each step moved by its
    // own difference step.  The trajectory and the gradient check run one
    // step per call, as mvt_J_sc does.
    //
    // report     struct:
    //   ok         %t when every derivative function and the gradient agree
    //   message    one sentence per finding (the failure when one occurred)
    //   failed     "" or the message of the failure that stopped the check: a
    //              model function that raised an error or returned something
    //              unusable (named with its role and step), or mvt_J_sc failing
    //   tol, delta, steps   the tolerance, first relative difference step, steps used
    //   referee    opts.referee, "differences" or "complex"
    //   functions  1x5 struct array, in the order L_u, L_x, f_u,
    //              f_x, phi_x, with the fields
    //     name, role ("L_u", ...), what ("state Jacobian of f", ...), of
    //     (the name of the function it is the derivative of), error (worst
    //     error), step and entry ([row, column]) of the worst error, value
    //     (returned there) and expected (central difference there),
    //     transpose_error (worst error of the transpose), transposed, checked
    //     (%t once every sampled step was compared), agrees (%t while every
    //     entry agrees at some difference step), ok, message, referee
    //     ("central differences" or "the complex step") and unrefereed ("" or
    //     why the complex step could not referee it)
    //   vectorized opts.vectorized
    //   columns    1x6 struct array, in the order L, L_u, L_x, f, f_u,
    //              f_x: name, role, what, checked (%t with
    //              opts.vectorized, once compared), ok, error (the worst
    //              |a - b| / max(1, |b|), a of the call on all the steps, b
    //              of the call on one), column (of the call on all the
    //              steps) and step of the worst, entry (in the step's
    //              output), value, expected, message
    //   gradient   struct: checked, directions, agrees, kinks (the directions
    //              compared with every bound active), error (worst), direction (the
    //              one where it occurs), value (grd . d there), expected
    //              (central difference there), ok, message
    //
    //   derived    struct, a field per derived role: "complex step" or
    //              "central differences" (see mvt_derive_sc)
    //
    // A table of the results is printed unless opts.quiet.
    //
    // The model functions see the variables of the caller of mvt_check_sc,
    // as when the caller runs them, and none of the variables here.

    fname = "mvt_check_sc";
    rhs = argn(2);
    if rhs < 3 | rhs > 4 then
        error(msprintf("%s: Wrong number of input arguments: %d to %d expected.", fname, 3, 4));
    end
    [entries, derived] = mvt_derive_entries(fname, names);
    [names, params] = mvt_model_entries(fname, entries);
    for m = 1:size(names, "*")
        // A Scilab function or a linked routine, as mvt_J_sc finds it.
        if mvt_model_sc(names(m)) == "" then
            error(msprintf("%s: Wrong value for input argument #%d: ""%s"" is neither a defined function nor a linked routine.", ..
                fname, 1, names(m)));
        end
    end
    if type(u) <> 1 | ~isreal(u) then
        error(msprintf("%s: Wrong type for input argument #%d: A real matrix expected.", fname, 2));
    end
    [C, T] = size(u);
    if C < 1 | T < 1 then
        error(msprintf("%s: Wrong size for input argument #%d: A non-empty matrix expected.", fname, 2));
    end
    if type(x0) <> 1 | ~isreal(x0) then
        error(msprintf("%s: Wrong type for input argument #%d: A real vector expected.", fname, 3));
    end
    N = size(x0, "*");
    if N < 1 then
        error(msprintf("%s: Wrong size for input argument #%d: A non-empty vector expected.", fname, 3));
    end
    opts = struct();
    if rhs == 4 then
        opts = varargin(1);
    end
    opts = mvt_check_options(opts, N, T);
    x0 = x0(:);
    [entries, derived] = mvt_derive_test(fname, entries, derived, x0, u, opts.vectorized, opts.quiet);

    model = mvt_check_model(names, entries);
    table = mvt_check_table(N, C);
    records = mvt_check_record(model, table, 1);
    for i = 2:5
        records(1, i) = mvt_check_record(model, table, i);
    end
    columns = mvt_check_columns_record(model, 1);
    for m = 2:6
        columns(1, m) = mvt_check_columns_record(model, m);
    end
    g = struct("checked", %f, "directions", opts.directions, "agrees", %f, "kinks", 0, "error", %nan, "direction", %nan, ..
        "value", %nan, "expected", %nan, "ok", %f, "message", "");
    failed = "";
    library_used = %f;
    try
        // The trajectory, from f itself.
        x = zeros(N, T + 1);
        x(:, 1) = x0;
        for k = 0:T-1
            x(:, k + 2) = mvt_check_eval(model, 4, u(:, k + 1), x(:, k + 1), k, N);
        end
        // The hand-written derivatives the complex step referees, when
        // asked: the derived ones are compared with differences.
        by_complex = zeros(1, 5) == 1;
        if opts.referee == "complex" then
            role_names = mvt_role_table().name;
            for i = 1:5
                by_complex(i) = ~isfield(derived, role_names(table.position(i)));
            end
        end
        tol_complex = opts.tol / 1e4;
        if opts.vectorized then
            // Every function run on a control, on all the checked steps at
            // once: its columns against one step at a time, then the
            // derivatives from differences of those calls.
            S = opts.steps;
            U = u(:, S + 1);
            X = x(:, S + 1);
            for m = 1:6
                columns(m) = mvt_check_apart(columns(m), model, m, U, X, S);
            end
            for i = find(~by_complex(1:4))
                records(i) = mvt_check_compare_steps(records(i), model, table, i, U, X, S, opts.delta, opts.tol);
                records(i).checked = %t;
            end
        else
            for i = find(~by_complex(1:4))
                for k = opts.steps
                    records(i) = mvt_check_compare(records(i), model, table, i, u(:, k + 1), x(:, k + 1), k, ..
                        opts.delta, opts.tol);
                end
                records(i).checked = %t;
            end
        end
        // The complex step, one step at a time (a vectorized function on
        // one column).
        for i = find(by_complex(1:4))
            for k = opts.steps
                records(i) = mvt_check_compare_complex(records(i), model, table, i, u(:, k + 1), x(:, k + 1), k, ..
                    opts.delta, tol_complex, opts.tol);
            end
            records(i).checked = %t;
        end
        if by_complex(5) then
            records(5) = mvt_check_compare_complex(records(5), model, table, 5, [], x(:, T + 1), T, opts.delta, ..
                tol_complex, opts.tol);
        else
            records(5) = mvt_check_compare(records(5), model, table, 5, [], x(:, T + 1), T, opts.delta, opts.tol);
        end
        records(5).checked = %t;
        if opts.directions > 0 then
            library_used = %t;
            g = mvt_check_gradient(g, model, u, x0, x, opts);
        end
    catch
        failed = mvt_last_error();
    end
    if library_used then
        released = mvt_release(mvt_washup_sc);
        if failed == "" then
            failed = released;
        end
    end

    messages = [];
    all_right = %t;
    // A function that mixes the columns comes first: the differences of
    // its calls on all the steps at once read the mixed columns too.
    mixed = [];
    for m = 1:6
        if columns(m).checked & ~columns(m).ok then
            mixed = [mixed, columns(m).name];
            messages = [messages, columns(m).message];
            all_right = %f;
        end
    end
    for i = 1:5
        records(i) = mvt_check_settle(records(i), opts.tol, "the check stopped before it");
        all_right = all_right & records(i).ok;
        if ~records(i).ok & records(i).checked then
            messages = [messages, records(i).message];
        end
    end
    if g.checked then
        g.ok = g.agrees;
        if g.ok then
            g.message = msprintf("grd of mvt_J_sc agrees with central differences of FI along %d random directions " + ..
                "(worst error %.1e)%s.", opts.directions, g.error, mvt_check_kinks(g));
        else
            g.message = msprintf("grd of mvt_J_sc disagrees with central differences of FI: along direction %d " + ..
                "it gives %.10g where they give %.10g (error %.1e)%s", g.direction, g.value, g.expected, g.error, ..
                mvt_check_kinks(g));
            if all_right then
                g.message = g.message + ", although the derivative functions agree at the sampled steps: " + ..
                    "check every step (opts.steps = 0:T-1), and whether the trajectory lies on a bound.";
            else
                g.message = g.message + ".";
            end
            messages = [messages, g.message];
        end
    else
        g.ok = opts.directions == 0 & failed == "";
        if opts.directions > 0 then
            g.message = "grd of mvt_J_sc was not checked: the check stopped before it";
        end
    end

    report = struct();
    report.ok = failed == "" & all_right & g.ok;
    if failed <> "" then
        messages = [failed, messages];
    elseif ~report.ok then
        wrong = [];
        for i = 1:5
            if records(i).transposed then
                wrong = [wrong, records(i).name + " (transposed)"];
            elseif ~records(i).ok then
                wrong = [wrong, records(i).name];
            end
        end
        headline = [];
        if mixed <> [] then
            headline = msprintf("%s: Steps mixed in the vectorized form: %s.", fname, strcat(mixed, ", "));
        end
        if wrong <> [] then
            headline = [headline, msprintf("%s: Wrong derivatives: %s.", fname, strcat(wrong, ", "))];
        elseif mixed == [] then
            headline = msprintf("%s: The gradient of mvt_J_sc disagrees with its cost.", fname);
        end
        messages = [headline, messages];
    else
        worst = -%inf;
        for i = 1:5
            worst = max(worst, records(i).error);
        end
        if g.checked then
            worst = max(worst, g.error);
        end
        referees = "central differences";
        if opts.referee == "complex" then
            referees = "their referees, the complex step where it serves";
        end
        messages = msprintf("%s: All derivatives agree with %s (worst error %.1e, tolerance %.0e).", ..
            fname, referees, worst, opts.tol);
    end
    report.message = strcat(messages, ascii(10));
    report.failed = failed;
    report.tol = opts.tol;
    report.delta = opts.delta;
    report.referee = opts.referee;
    report.steps = opts.steps;
    report.functions = records;
    report.vectorized = opts.vectorized;
    report.columns = columns;
    report.gradient = g;
    report.derived = derived;
    if ~opts.quiet then
        mvt_check_print(report, N, C, T);
    end
endfunction
