// The Bryson-Denham problem with its model as C routines: builds
// bryson_denham_model.c (beside this file) with ilib_for_link, links it,
// registers the routines and solves with mvt_solve_sc.  Run it after
// loading the library: exec("<path>/loader.sce", -1).

// Build and link, in a folder of TMPDIR (needs gcc and make).
ilib_verbose(0);
source = get_absolute_file_path("bryson_denham_c.sce") + "bryson_denham_model.c";
folder = TMPDIR + "/bd_c_example";
mkdir(folder);
copyfile(source, folder);
here = pwd();
cd(folder);
routines = ["bd_c_L", "bd_c_L_u", "bd_c_L_x", "bd_c_f", "bd_c_f_u", "bd_c_f_x", "bd_c_phi", "bd_c_phi_x"];
ilib_for_link(["bd_c_set_steps", routines], "bryson_denham_model.c", [], "c");
exec(folder + "/loader.sce", -1);         // links the routines
cd(here);

// The problem: T steps of h = 1/T, x(t) <= l, end conditions as equal bounds.
T = 50;
l = 1 / 9;
h = call("bd_c_set_steps", T, 1, "i", "out", [1, 1], 2, "d");   // h = 1/T in the C file
x0 = [0; 1];
lo = -%inf * ones(2, T + 1);   // no bound but the path bound and the end conditions
hi = %inf * ones(2, T + 1);
hi(1, 1:T) = l;
lo(:, T + 1) = [0; -1];
hi(:, T + 1) = [0; -1];
alpha = [1; 1];

// The routines' names serve as the model's names, as Scilab functions' would.
[u, x, J, status, hist, info] = mvt_solve_sc(routines, x0, lo, hi, alpha, zeros(1, T), struct("quiet", %t));
mprintf("%s: cost %.6f, largest x %.5f (bound %.5f), %d evaluations\n", ..
        status, J, max(x(1, :)), l, info.evaluations);
