// The models of the gateway fuzzer (fuzz_gateways.cpp), run once at its
// start with mvt_fuzz_host (the Scilab 6 host) and mvt_fuzz_routines (the
// test fixture tests/unit_tests/tp_model.c built as a shared library)
// defined.  Every fz_ model takes any N states and C controls; its
// parameters, when the first is a real matrix, add the sum of that matrix
// (w below).  fuzz_gateways.cpp computes the same values itself.

gateways = ["mvt_J_sc", "mvt_T_sc", "mvt_setf_sc", "mvt_washup_sc", "mvt_model_sc", ..
            "mvt_lbfgsb_sc", "mvt_failure_sc", "mvt_ipm_sc"];
addinter(mvt_fuzz_host, "mirvast_scilab6", gateways);
// The fixture's routines, one per role of the host's table, named after it.
roles = mvt_model_sc([], "roles");
link(mvt_fuzz_routines, ["tpc_" + roles.name, "tpc_count"], "c");

function w = fz_weight(p)
    w = 0;
    if size(p) > 0 then
        if typeof(p(1)) == "constant" & isreal(p(1)) then
            w = sum(p(1));
        end
    end
endfunction

function y = fz_L(u, x, k, varargin)
    y = 0.5 * sum(u .^ 2) + 0.5 * sum(x .^ 2) + k / 100 * x(1) + fz_weight(varargin);
endfunction
function y = fz_L_u(u, x, k, varargin)
    y = u;
endfunction
function y = fz_L_x(u, x, k, varargin)
    y = x;
    y(1) = y(1) + k / 100;
endfunction
function y = fz_f(u, x, k, varargin)
    y = 0.5 * x + sum(u) + fz_weight(varargin);
endfunction
function y = fz_f_u(u, x, k, varargin)
    y = ones(size(x, "*"), size(u, "*"));
endfunction
function y = fz_f_x(u, x, k, varargin)
    y = 0.5 * eye(size(x, "*"), size(x, "*"));
endfunction
function y = fz_phi(x, k, varargin)
    y = 0.5 * sum(x .^ 2) + fz_weight(varargin);
endfunction
function y = fz_phi_x(x, k, varargin)
    y = x;
endfunction

// Models that fail: an error, no value, values of another type or count,
// NaN.
function y = fz_error(varargin)
    error("fz_error: refused");
endfunction
function fz_none(varargin)
endfunction
function y = fz_text(varargin)
    y = "text";
endfunction
function y = fz_many(varargin)
    y = ones(40, 1);
endfunction
function y = fz_nan(varargin)
    y = %nan * ones(varargin(1));
endfunction

// Output functions of mvt_ipm_sc: go on, stop, answer no boolean, fail.
function stop = fz_go(it)
    stop = %f;
endfunction
function stop = fz_stop(it)
    stop = %t;
endfunction
function stop = fz_number(it)
    stop = 1;
endfunction
function stop = fz_fail(it)
    error("fz_fail: refused");
endfunction
// Its stall functions: go on, stop.
function stop = fz_stall_go(u, x)
    stop = %f;
endfunction
function stop = fz_stall_stop(u, x)
    stop = %t;
endfunction

clear gateways;
