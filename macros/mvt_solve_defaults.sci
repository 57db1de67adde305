function opts = mvt_solve_defaults()
    // The options of mvt_solve_sc with their default values: a struct with
    // every field that mvt_solve_sc accepts in its opts.
    //
    //   opts = mvt_solve_defaults()
    //
    // See mvt_solve_sc for what each field does.
    opts = struct();
    opts.method = "ipm";       // "ipm" (interior point) or "al" (augmented Lagrangian)
    opts.tol = 1e-6;           // largest scaled violation and shift (ipm: and dual infeasibility)
    opts.rtol = 2e-7;          // estimated relative cost gap
    opts.max_outer = 30;       // outer iterations
    opts.c0 = 300;             // first penalty coefficient
    opts.growth = 100;         // factor applied to c when it grows
    opts.decrease = 0.25;      // reduction of the violation that keeps c
    opts.c_max = %inf;         // c is not raised above this
    opts.max_inner = 1000;     // inner iterations per inner solve
    opts.inner_tol = 1e-9;     // relative projected-gradient threshold
    opts.umin = -%inf;         // control bounds: scalar, C x 1 or C x T
    opts.umax = %inf;
    opts.display = "iter";     // "off", "final" or "iter"
    opts.quiet = %f;           // %t: the same as display = "off"
    opts.output = [];          // stop = output(it) after every outer iteration
    opts.update = "step";      // "step", "shared" or "none"
    opts.stall = 3;            // raised-c iterations without progress
    opts.inner = "lbfgsb";     // "lbfgsb" or "optim"
    opts.memory = [];          // L-BFGS-B curvature pairs; []: 20 with linked routines only, else 100
    opts.warm = %t;            // keep them from one inner solve to the next
    opts.functions = ["mvt_setf_sc", "mvt_J_sc", "mvt_T_sc", "mvt_washup_sc"];
    opts.max_iter = 3000;      // ipm: iterations
    opts.hessian = [];         // ipm: "differences" or "bfgs"; []: differences with linked routines only, else bfgs
endfunction
