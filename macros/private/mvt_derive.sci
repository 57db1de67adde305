// The derivatives a model does not give: names with only L, f and phi
// (or "" where a derivative is not given) are completed with entries
// list("mvt_derive_sc", how) that derive each missing role from the
// function it belongs to, by the complex step or by central differences,
// and the complex step is tested once at the first controls.  Shared by
// mvt_solve_sc, mvt_check_sc and mvt_derive_sc.

// The derivative roles: position of each in the order of mvt_setf_sc,
// the position of the function it is the derivative of, and the argument
// it is taken in ("u" or "x").
function d = mvt_derive_roles()
    d = struct("position", [2, 3, 5, 6, 8], "base", [1, 1, 4, 4, 7], "wrt", ["u", "x", "u", "x", "x"]);
endfunction

// The step of the complex step: Im F(z + i h e_j) / h has no subtraction,
// so h may be as small as the doubles allow around the values of F.
function h = mvt_derive_complex_step()
    h = 1e-20;
endfunction

// The relative step of the central differences, eps^(1/3): truncation
// (h^2) and rounding (eps / h) errors balance near it.
function h = mvt_derive_difference_step()
    h = %eps^(1 / 3);
endfunction

// Whether the model entry e is "": a derivative not given.
function empty = mvt_derive_is_empty(e)
    empty = %f;
    if type(e) == 10 then
        empty = size(e, "*") == 1;
    end
    if empty then
        empty = e == "";
    end
endfunction

// how of the derivative role m (position in the order of mvt_setf_sc) of
// the function whose entry is entry: its name and parameters, its kind
// ("function" or "routine"), the method ("complex step" for a Scilab
// function, "central differences" for a routine) and its step.  A name
// that stands for nothing keeps kind "".
function how = mvt_derive_how(m, entry)
    roles = mvt_role_table();
    d = mvt_derive_roles();
    at = find(d.position == m);
    name = entry;
    params = list();
    if type(entry) == 15 then
        name = entry(1);
        params = list(entry(2:$));
    end
    how = struct("role", roles.name(m), "of", roles.name(d.base(at)), "wrt", d.wrt(at), "name", name, ..
        "params", params, "kind", "", "fn", [], "method", "complex step", "step", mvt_derive_complex_step());
    // Found as the host finds it: a Scilab function wins over a routine.
    [kind, fn] = mvt_model_sc(name);
    if kind == "function" then
        how.kind = kind;
        how.fn = fn;
    elseif kind == "routine" then
        how.kind = kind;
        how.method = "central differences";
        how.step = mvt_derive_difference_step();
    end
endfunction

// The model's names completed: names as mvt_solve_sc takes them (8
// strings or a list of 8 entries, "" where a derivative is not given; or
// L, f and phi alone, 1x3 strings or a list of 3 entries) as 8 entries,
// a derived role's list("mvt_derive_sc", how).  derived: a struct with a
// field per derived role (in the order of mvt_setf_sc), its method.  names
// of any other form are returned as they are, for mvt_model_entries to
// judge.
function [entries, derived] = mvt_derive_entries(fname, names)
    entries = names;
    derived = struct();
    count = -1;
    if type(names) == 10 then
        count = size(names, "*");
    elseif type(names) == 15 then
        count = size(names);
    end
    if count == 3 then
        entries = list("", "", "", "", "", "", "", "");
        for i = 1:3
            entries(3 * i - 2) = names(i);
        end
    elseif count == 8 then
        entries = list();
        for i = 1:8
            entries(i) = names(i);
        end
    else
        return
    end
    d = mvt_derive_roles();
    if ~or(mvt_derive_is_empty(entries(d.position(1))) | mvt_derive_is_empty(entries(d.position(2))) | ..
        mvt_derive_is_empty(entries(d.position(3))) | mvt_derive_is_empty(entries(d.position(4))) | ..
        mvt_derive_is_empty(entries(d.position(5)))) then
        entries = names;
        return
    end
    for i = 1:size(d.position, "*")
        m = d.position(i);
        if ~mvt_derive_is_empty(entries(m)) then
            continue
        end
        base = entries(d.base(i));
        if mvt_derive_is_empty(base) then
            // Nothing to derive it from: the check of the names refuses
            // the empty name of L, f or phi.
            continue
        end
        how = mvt_derive_how(m, base);
        entries(m) = list("mvt_derive_sc", how);
        derived(how.role) = how.method;
    end
endfunction

// The entry of the base function of how: its name, or list(name, p1, ...).
function e = mvt_derive_base_entry(how)
    e = how.name;
    if size(how.params) > 0 then
        e = list(how.name, how.params(:));
    end
endfunction

// The base function of how on the columns of u, x and k (as given: one
// step, or the steps of a vectorized call), run by the host with our
// scopes hidden (a model function sees the variables of its callers): a
// Scilab function in one call, a routine one step at a time; u is [] for
// phi.
function v = mvt_derive_base(how, u, x, k)
    e = mvt_derive_base_entry(how);
    if how.kind == "function" | size(k, "*") == 1 then
        if how.of == "phi" then
            v = mvt_model_sc(e, how.of, x, k);
        else
            v = mvt_model_sc(e, how.of, u, x, k);
        end
        return
    end
    v = [];
    for j = 1:size(x, 2)
        v = [v, mvt_derive_base(how, u(:, j), x(:, j), k(j))];
    end
endfunction

// The derivative of how on the columns of u, x and k, in the shape of its
// role, evaluated by the host (the complex step: one call of the base
// function per direction, every direction in one call on a vectorized
// call's columns; central differences: two).
function D = mvt_derive_value(how, u, x, k)
    e = list("mvt_derive_sc", how);
    if how.of == "phi" then
        D = mvt_model_sc(e, how.role, x, k);
    else
        D = mvt_model_sc(e, how.role, u, x, k);
    end
endfunction

// The derivative of how on the columns of u, x and k: one row per
// component of the base function's output and direction, the direction
// slowest (rows (j - 1) r + 1 to j r direction j, r values each), one
// column per step.
function P = mvt_derive_rows(how, u, x, k)
    P = matrix(mvt_derive_value(how, u, x, k), -1, size(x, 2));
endfunction

// The derivative of how on the columns in the shape of its role: a
// gradient (L_u, L_x, phi_x) n-by-m, a Jacobian (f_u, f_x) N-by-n-by-m,
// N-by-n for one step.
function D = mvt_derive_shaped(how, P, n)
    D = P;
    if how.of == "f" then
        D = matrix(P, size(P, 1) / n, n, -1);
    end
endfunction

// The trajectory of the controls u from x0 by the base function f of how
// (the entry of f), one step per call.
function x = mvt_derive_trajectory(how, u, x0)
    T = size(u, 2);
    x = zeros(size(x0, "*"), T + 1);
    x(:, 1) = x0(:);
    for k = 0:T - 1
        x(:, k + 2) = mvt_derive_base(how, u(:, k + 1), x(:, k + 1), k);
    end
endfunction

// The base function of how at the columns of the context with row j of
// its argument set to z (a row): the function that the step rule of
// mvt_difference_steps differentiates, r-by-m values.
function v = mvt_derive_along(context, z)
    [how, u, x, k, j, vectorized] = context(:);
    if how.wrt == "u" then
        u(j, :) = z;
    else
        x(j, :) = z;
    end
    v = mvt_derive_steps_of(how, u, x, k, vectorized, %f);
endfunction

// The base function (derivative %f) or the derivative rows of how
// (derivative %t) on the columns, in one call when vectorized, else one
// step per call.
function v = mvt_derive_steps_of(how, u, x, k, vectorized, derivative)
    m = size(x, 2);
    if vectorized | m == 1 then
        if derivative then
            v = mvt_derive_rows(how, u, x, k);
        else
            v = real(mvt_derive_base(how, u, x, k));
        end
        return
    end
    v = [];
    uj = [];
    for j = 1:m
        if u <> [] then
            uj = u(:, j);
        end
        v = [v, mvt_derive_steps_of(how, uj, x(:, j), k(j), %t, derivative)];
    end
endfunction

// Whether the complex step of how agrees with central differences (the
// step rule of mvt_difference_steps) on the columns of u, x, k: "" or why
// not, naming the first step where it does not.  Only the steps where the
// inputs and the function's own value are finite are judged: elsewhere
// neither the complex step nor differences can be, and the solve reports
// the model's NaN or Inf as it is.
function why = mvt_derive_disagreement(how, u, x, k, vectorized)
    why = "";
    try
        v = mvt_derive_steps_of(how, u, x, k, vectorized, %f);
    catch
        // The solve reports the failure of the function itself.
        return
    end
    if size(v, 2) <> size(x, 2) then
        // A value of the wrong shape: the solve refuses it, naming it.
        return
    end
    finite = and(abs(x) < %inf, "r") & and(abs(v) < %inf, "r");
    if u <> [] then
        finite = finite & and(abs(u) < %inf, "r");
        u = u(:, finite);
    end
    x = x(:, finite);
    k = k(finite);
    if k == [] then
        return
    end
    try
        P = mvt_derive_steps_of(how, u, x, k, vectorized, %t);
    catch
        why = msprintf("its complex evaluation failed: %s", mvt_last_error());
        return
    end
    z = x;
    if how.wrt == "u" then
        z = u;
    end
    n = size(z, 1);
    r = size(P, 1) / n;
    for j = 1:n
        a = P((j - 1) * r + 1:j * r, :);
        if ~and(abs(a) < %inf) then
            why = "its complex step is not finite";
            return
        end
        h0 = 1e-4 * max(1, abs(z(j, :)));
        try
            [D, ok] = mvt_difference_steps(mvt_derive_along, list(how, u, x, k, j, vectorized), z(j, :), a, h0, ..
                1e-6, 1, 1e2);
        catch
            // Differences fail where the function does: no verdict here.
            continue
        end
        ok = matrix(ok, r, -1);
        bad = find(~and(ok, "r"), 1);
        if bad <> [] then
            why = msprintf("at step %d its complex step disagrees with central differences", k(bad));
            return
        end
    end
endfunction

// The complex step of every derived role tested at the controls u and
// their trajectory from x0 (at the final state for phi_x): a role whose
// complex evaluation fails or disagrees with central differences falls
// back to central differences, which the warning (unless quiet) says once
// for that role.  entries and derived as mvt_derive_entries made them.
function [entries, derived] = mvt_derive_test(fname, entries, derived, x0, u, vectorized, quiet)
    roles = fieldnames(derived);
    if roles == [] then
        return
    end
    d = mvt_derive_roles();
    table = mvt_role_table();
    x = [];
    for role = roles'
        m = find(table.name == role);
        e = entries(m);
        how = e(2);
        if how.method <> "complex step" then
            continue
        end
        if x == [] then
            f = entries(4);
            if type(f) == 15 & f(1) == "mvt_derive_sc" then
                f = f(2).name;
            end
            try
                x = mvt_derive_trajectory(mvt_derive_how(5, f), u, x0);
            catch
                // The solve reports the failure of f itself.
                return
            end
        end
        T = size(u, 2);
        if how.of == "phi" then
            why = mvt_derive_disagreement(how, [], x(:, T + 1), T, %f);
        else
            why = mvt_derive_disagreement(how, u, x(:, 1:T), 0:T - 1, vectorized);
        end
        if why == "" then
            continue
        end
        how.method = "central differences";
        how.step = mvt_derive_difference_step();
        entries(m) = list("mvt_derive_sc", how);
        derived(role) = how.method;
        if ~quiet then
            warning(msprintf("%s: %s (%s) is derived by central differences: %s (""%s"" may use abs, max, " + ..
                "real, a comparison or the '' transpose, which conjugates: .'' does not). Differences take " + ..
                "two calls of %s per direction where the complex step takes one, and give about ten digits.", ..
                fname, role, mvt_model_roles()(m), why, how.name, how.of));
        end
    end
endfunction
