// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// The pure-Scilab evaluation of bench/scilab/mvt_reference.sci, which the
// driver can run on instead of the library (opts.functions) and which the
// benchmarks compare with: its gradient is the derivative of its cost, and
// it gives the library's cost, gradient, trajectory and scaled bound
// values on a nonlinear model with active bounds.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/solve_helpers.sci"), -1);
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/mvt_reference.sci"), -1);

// N = 3 states, C = 2 controls; the step index enters f, L and phi, and
// the state Jacobian is not symmetric.
function y = tr_L(u, x, k), y = sum(u .^ 2) + x(1) * x(2) * u(1) + 0.1 * k * x(3)^2; endfunction
function y = tr_Lu(u, x, k), y = [2 * u(1) + x(1) * x(2); 2 * u(2)]; endfunction
function y = tr_Lx(u, x, k), y = [x(2) * u(1); x(1) * u(1); 0.2 * k * x(3)]; endfunction
function y = tr_f(u, x, k)
    y = [x(1) + 0.1 * x(2) * x(3); x(2) + 0.1 * u(1) - 0.05 * x(1)^2; x(3) + 0.1 * sin(u(2)) + 0.02 * k * x(1)];
endfunction
function y = tr_fu(u, x, k), y = [0, 0; 0.1, 0; 0, 0.1 * cos(u(2))]; endfunction
function y = tr_fx(u, x, k), y = [1, 0.1 * x(3), 0.1 * x(2); -0.1 * x(1), 1, 0; 0.02 * k, 0, 1]; endfunction
function y = tr_phi(x, k), y = x(1)^2 + x(2) * x(3) + 0.5 * k * x(1); endfunction
function y = tr_phix(x, k), y = [2 * x(1) + 0.5 * k; x(3); x(2)]; endfunction
names = ["tr_L", "tr_Lu", "tr_Lx", "tr_f", "tr_fu", "tr_fx", "tr_phi", "tr_phix"];
mvt_setf_sc(names(1), names(2), names(3), names(4), names(5), names(6), names(7), names(8));
mvt_setf_ref(names(1), names(2), names(3), names(4), names(5), names(6), names(7), names(8));

rand("seed", 7);
x0 = [0.5; -0.3; 0.2];
alpha = [1; 0.5; 2];
// T, c, p: bounds active in both directions, multipliers of every
// sign pattern, a zero c (0/0 terms add nothing).
cases = list( ..
    list(1, 7, [0.1; 0; 0.3; 0.2; 0; 0.05]), ..
    list(2, 3, zeros(6, 1)), ..
    list(6, 7, [0.1; 0; 0.3; 0.2; 0; 0.05]), ..
    list(9, 100, [1; 2; 0; 0; 3; 0.5]), ..
    list(6, 0, zeros(6, 1)));
for i = 1:length(cases)
    cs = cases(i);
    T = cs(1);
    c = cs(2);
    p = cs(3);
    u = rand(2, T) - 0.5;
    lo = -0.2 * ones(3, T + 1);
    hi = 0.3 * ones(3, T + 1);
    hi(2, 2:2:$) = -0.4;        // crossed at every other step
    what = msprintf("T = %d, c = %g", T, c);

    [FI, grd, etat] = mvt_J_ref(u, x0, lo, hi, alpha, c, p);
    [FI_lib, grd_lib, etat_lib] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
    assert_checktrue(abs(FI - FI_lib) <= 1e-12 * max(1, abs(FI_lib)));
    assert_checktrue(max(abs(grd - grd_lib)) <= 1e-12 * max(1, max(abs(grd_lib))));
    assert_checktrue(and(size(grd) == [2, T]) & max(abs(etat - etat_lib)) == 0);
    [Th, etat] = mvt_T_ref(u, x0, lo, hi, alpha);
    [Th_lib, etat_lib] = mvt_T_sc(u, x0, lo, hi, alpha);
    assert_checktrue(and(size(Th) == [6 * (T + 1), 1]) & max(abs(Th - Th_lib)) <= 1e-15);

    // The gradient against central differences of the cost.
    if c > 0 then
        e = 1e-6;
        fd = zeros(u);
        for j = 1:size(u, "*")
            up = u;
            up(j) = up(j) + e;
            um = u;
            um(j) = um(j) - e;
            fd(j) = (mvt_J_ref(up, x0, lo, hi, alpha, c, p) - mvt_J_ref(um, x0, lo, hi, alpha, c, p)) / (2 * e);
        end
        assert_checktrue(max(abs(grd - fd)) <= 1e-6 * max(1, max(abs(fd))));
    end
end
mvt_washup_sc();

// The driver gives the same solution on either evaluation.
[x0, lo, hi, alpha, u0] = bd_problem(30, 1 / 9);
ref = ["mvt_setf_ref", "mvt_J_ref", "mvt_T_ref", "mvt_washup_ref"];
[u1, x1, J1, s1, h1, i1] = mvt_solve_sc(bd_names(30), x0, lo, hi, alpha, u0, struct("method", "al", "quiet", %t));
[u2, x2, J2, s2, h2, i2] = mvt_solve_sc(bd_names(30), x0, lo, hi, alpha, u0, struct("method", "al", "quiet", %t, "functions", ref));
assert_checktrue(s1 == "converged" & s2 == "converged");
assert_checktrue(abs(J1 - J2) < 1e-4 & max(abs(u1 - u2)) < 1e-2);
