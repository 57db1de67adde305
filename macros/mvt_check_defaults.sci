function opts = mvt_check_defaults()
    // The options of mvt_check_sc with their default values: a struct with
    // every field that mvt_check_sc accepts in its opts.
    //
    //   opts = mvt_check_defaults()
    //
    // See mvt_check_sc for what each field does.  The options, their
    // checks and their defaults are one table, mvt_check_option_table
    // (macros/private/mvt_check_options.sci).
    opts = mvt_check_option_defaults();
endfunction
