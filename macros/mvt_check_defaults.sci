function opts = mvt_check_defaults()
    // The options of mvt_check_sc with their default values: a struct with
    // every field that mvt_check_sc accepts in its opts.
    //
    //   opts = mvt_check_defaults()
    //
    // See mvt_check_sc for what each field does.
    opts = struct();
    opts.steps = [];           // steps 0..T-1 to sample; [] for the default
    opts.tol = 1e-6;           // largest error of a right derivative
    opts.delta = 1e-5;         // first (largest) relative step of the central differences
    opts.directions = 3;       // random directions of the gradient check; 0 skips it
    opts.seed = 0;             // seed of those directions
    opts.etatinf = -%inf;      // bounds of mvt_J_sc: scalar, N x 1 or N x (T+1)
    opts.etatsup = %inf;
    opts.alpha = 1;            // scales: scalar or N values
    opts.c = 1;                // penalty coefficient
    opts.p = 0;                // multipliers: scalar or 2N values
    opts.quiet = %f;
endfunction
