function opts = mvt_solve_defaults()
    // The options of mvt_solve_sc with their default values: a struct with
    // every field that mvt_solve_sc accepts in its opts.
    //
    //   opts = mvt_solve_defaults()
    //
    // See mvt_solve_sc for what each field does.  The options, their
    // checks and their defaults are one table, mvt_solve_option_table
    // (macros/private/mvt_solve_options.sci).
    opts = mvt_solve_option_defaults();
endfunction
