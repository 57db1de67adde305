// mvt_derive_sc and its local functions; its description follows its
// function line, where head_comments finds it.

function D = mvt_derive_sc(varargin)
    // mvt_derive_sc: a derivative of a model function that the model does
    // not give, as a model function: the complex step or central
    // differences of the function it belongs to.
    //
    //   D = mvt_derive_sc(u, x, k, how)     (L_u, L_x, f_u, f_x)
    //   D = mvt_derive_sc(x, k, how)        (phi_x)
    //
    // how   struct: role ("L_u", "L_x", "f_u", "f_x" or "phi_x"), entry
    //       (the name of the function it is the derivative of, L, f or phi,
    //       or its list("name", p1, ...)) and optionally method ("complex
    //       step", the default for a Scilab function; "central differences",
    //       the only one for a linked routine) and step (1e-20 for the
    //       complex step; the relative step, eps^(1/3) by default, for
    //       differences)
    // D     the derivative in the role's shape, with u C x m, x N x m and
    //       k 1 x m on the m steps of a vectorized call (f_x N x N x m)
    //
    // Used as the entry list("mvt_derive_sc", how) of a role, which
    // mvt_solve_sc and mvt_check_sc make for each derivative left out of
    // their names.
    rhs = argn(2);
    if rhs < 3 | rhs > 4 then
        error(msprintf("%s: Wrong number of input arguments: %d to %d expected.", "mvt_derive_sc", 3, 4));
    end
    how = varargin(rhs);
    if ~isstruct(how) then
        error(msprintf("%s: Wrong type for input argument #%d: A structure expected.", "mvt_derive_sc", rhs));
    end
    if ~isfield(how, "fn") then
        how = mvt_derive_given(how, rhs);
    elseif ~mvt_derive_made(how) then
        // The host evaluates only a how it can read, and would hand any
        // other back to this function.
        error(msprintf("%s: Wrong value for input argument #%d: A structure with fields role and entry, or one " + ..
            "made by mvt_solve_sc, expected.", "mvt_derive_sc", rhs));
    end
    if rhs == 3 then
        if how.of <> "phi" then
            error(msprintf("%s: Wrong number of input arguments: %d expected for %s.", "mvt_derive_sc", 4, how.role));
        end
        u = [];
        x = varargin(1);
        k = varargin(2);
    else
        if how.of == "phi" then
            error(msprintf("%s: Wrong number of input arguments: %d expected for %s.", "mvt_derive_sc", 3, how.role));
        end
        [u, x, k] = varargin(1:3);
    end
    D = mvt_derive_value(how, u, x, k);
endfunction

// Whether how is one as the toolbox makes it (mvt_derive_how), with the
// fields the host reads: role a derived role, name a string, params a
// list, method one of the two and step a positive number.
function made = mvt_derive_made(how)
    made = %f;
    for field = ["role", "of", "wrt", "name", "params", "method", "step"]
        if ~isfield(how, field) then
            return
        end
    end
    if size(how, "*") <> 1 | type(how.role) <> 10 | type(how.name) <> 10 | type(how.method) <> 10 | ..
        type(how.params) <> 15 | type(how.step) <> 1 then
        return
    end
    if size(how.role, "*") <> 1 | size(how.name, "*") <> 1 | size(how.method, "*") <> 1 | ..
        size(how.step, "*") <> 1 then
        return
    end
    if ~isreal(how.step) then
        return
    end
    made = or(how.role == ["L_u", "L_x", "f_u", "f_x", "phi_x"]) & ..
        or(how.method == ["complex step", "central differences"]) & how.step > 0 & how.step < %inf;
endfunction

// how given by a caller (role, entry, optional method and step) checked
// and completed as mvt_derive_how makes it.
function how = mvt_derive_given(given, position)
    fname = "mvt_derive_sc";
    if ~isfield(given, "role") | ~isfield(given, "entry") then
        error(msprintf("%s: Wrong value for input argument #%d: A structure with fields role and entry expected.", ..
            fname, position));
    end
    roles = mvt_role_table();
    d = mvt_derive_roles();
    m = find(roles.name == given.role);
    if type(given.role) <> 10 | m == [] then
        m = [];
    elseif ~or(d.position == m) then
        m = [];
    end
    if m == [] then
        error(msprintf("%s: Wrong value for field how.role: ""L_u"", ""L_x"", ""f_u"", ""f_x"" or ""phi_x"" expected.", ..
            fname));
    end
    e = given.entry;
    if ~(type(e) == 10 & size(e, "*") == 1) & ~(type(e) == 15 & size(e) >= 1) then
        error(msprintf("%s: Wrong type for field how.entry: A string or a list whose first entry is a string expected.", ..
            fname));
    end
    how = mvt_derive_how(m, e);
    if how.kind == "" then
        error(msprintf("%s: Wrong value for field how.entry: ""%s"" is neither a Scilab function nor a linked routine.", ..
            fname, how.name));
    end
    if isfield(given, "method") then
        if ~or(given.method == ["complex step", "central differences"]) then
            error(msprintf("%s: Wrong value for field how.method: ""complex step"" or ""central differences"" expected.", ..
                fname));
        end
        if how.kind == "routine" & given.method == "complex step" then
            error(msprintf("%s: Wrong value for field how.method: ""%s"" is a linked routine: ""central differences"" " + ..
                "expected.", fname, how.name));
        end
        if given.method <> how.method then
            how.method = given.method;
            how.step = mvt_derive_difference_step();
        end
    end
    if isfield(given, "step") then
        if type(given.step) <> 1 | size(given.step, "*") <> 1 | ~isreal(given.step) | ~(given.step > 0 & given.step < %inf) then
            error(msprintf("%s: Wrong value for field how.step: A positive number expected.", fname));
        end
        how.step = given.step;
    end
endfunction
