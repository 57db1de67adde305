function root = mvt_path()
    // The folder of the mirvast toolbox that this session loaded, without a
    // trailing separator: its demos/, help/, etc/ and macros/ lie in it,
    // wherever it was installed (by ATOMS, by cmake --install, or used in
    // its build folder).
    //
    //   root = mvt_path()
    //
    // For instance exec(mvt_path() + "/demos/bryson_denham_model.sci", -1)
    // defines the demo's model.

    // This file is macros/mvt_path.sci of the toolbox folder.
    macros = fileparts(get_function_path("mvt_path"), "path");
    root = fullpath(macros + "..");
endfunction
