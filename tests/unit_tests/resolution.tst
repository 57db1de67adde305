// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// What a model name stands for is kept from one request to the next only
// while nothing it depends on changed: every change between two requests
// is seen by the next one.  The dynamics f is named rs_f and stands in
// turn for Scilab functions, linked routines and functions of libraries,
// each adding its own offset to tm_f; every result is compared with that
// of a reference function of that offset, run under a name of its own.
// Builds C code with ilib_for_link: without a compiler the test is
// skipped, as Scilab's own tests that build code are.
if ~haveacompiler() then
    mprintf("skipped: no C compiler (haveacompiler() is %%f)\n");
    return
end
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
T = 20;
[u, x0, lo, hi, alpha, c, p] = tm_problem(T);
offsets = [0, 0.01, 0.02, 0.03, 0.04];
funcprot(0);

// Scilab code of a dynamics named `name` that adds offset to tm_f.
function code = rs_code(name, offset)
  code = ["function y = " + name + "(u, x, k)"; msprintf("  y = tm_f(u, x, k) + %.2f;", offset); "endfunction"];
endfunction

// A Scilab function that adds offset to tm_f.
function fn = rs_function(offset)
  deff("y = fn(u, x, k)", msprintf("y = tm_f(u, x, k) + %.2f;", offset));
endfunction

function FI = rs_J(f)
  tm_register(tm_names_with(4, f));
  [FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p);
endfunction

// The reference cost of each offset; all of them differ.
FI_ref = zeros(offsets);
for i = 1:size(offsets, "*")
  execstr("rs_ref" + string(i) + " = rs_function(offsets(i));");
  FI_ref(i) = rs_J("rs_ref" + string(i));
end
for i = 1:size(offsets, "*")
  for j = i + 1:size(offsets, "*")
    assert_checktrue(abs(FI_ref(i) - FI_ref(j)) > 1e-6);
  end
end

// The cost of rs_f is that of offset number i.
function rs_check(i)
  assert_checkalmostequal(rs_J("rs_f"), FI_ref(i), 1e-13);
endfunction

// A routine rs_f adding offset, from a library of its own (folder and
// library name `library`); returns the link's number.
function id = rs_link(library, offset)
  folder = TMPDIR + "/" + library;
  mkdir(folder);
  mputl(["#include <math.h>"
         "#define H 0.1"
         "void rs_f(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {"
         msprintf("  out[0] = x[0] + H * (x[1] * x[2] + u[0]) + %.2f;", offset)
         msprintf("  out[1] = x[1] + H * (sin(x[0]) - x[1] + u[1] * x[2]) + %.2f;", offset)
         msprintf("  out[2] = x[2] + H * (x[0] * u[0] - x[2] * x[2] + 0.05 * *k) + %.2f;", offset)
         "}"], folder + "/" + library + ".c");
  here = pwd();
  cd(folder);
  verbosity = ilib_verbose();
  ilib_verbose(0);
  ilib_for_link("rs_f", library + ".c", [], "c", "", "loader.sce", library);
  exec(folder + "/loader.sce", -1);
  ilib_verbose(verbosity);
  cd(here);
  [linked, id] = c_link("rs_f");
  assert_checktrue(linked);
endfunction

// A folder holding a library of one function, rs_f adding offset.
function folder = rs_library(name, offset)
  folder = TMPDIR + "/" + name;
  mkdir(folder);
  mputl(rs_code("rs_f", offset), folder + "/rs_f.sci");
  genlib(name, folder, %t, %f);
endfunction

// A function redefined at the same level, its value replaced where it
// lies, and defined again as it was.
rs_f = rs_function(offsets(1));
rs_check(1);
rs_f = rs_function(offsets(2));
rs_check(2);
rs_f = rs_function(offsets(1));
rs_check(1);
// Assigned from another function's value, and back.
rs_f = rs_ref3;
rs_check(3);
rs_f = rs_function(offsets(2));
rs_check(2);

// Cleared: with nothing else of that name, the request fails with the
// host's error; then a routine of that name runs, until a function of that
// name hides it again and is cleared.
clear rs_f
J_call = "[FI, grd, etat] = mvt_J_sc(u, x0, lo, hi, alpha, c, p)";
tm_check_error(J_call, tm_internal_error("mvt_J_sc"), 999, ..
               "No Scilab function or linked routine is named ""rs_f"".");
id = rs_link("rs_a", offsets(1));
rs_check(1);
rs_f = rs_function(offsets(2));
rs_check(2);
clear rs_f
rs_check(1);

// Unlinked, then linked again with other code under the same name: the
// new code runs; unlinked with nothing in its place, the host's error.
ulink(id);
id = rs_link("rs_b", offsets(3));
rs_check(3);
ulink(id);
tm_check_error(J_call, tm_internal_error("mvt_J_sc"), 999, ..
               "No Scilab function or linked routine is named ""rs_f"".");
id = rs_link("rs_a", offsets(1));
rs_check(1);

// A library with a function of that name hides the routine; another
// library put in its place under the same name, its own; cleared, the
// routine again; a second library beside the first, whichever Scilab
// finds; a function of the user's hides them all.
folder_a = rs_library("rs_lib_a", offsets(2));
folder_b = rs_library("rs_lib_b", offsets(4));
clear rs_lib_a rs_lib_b
rs_lib = lib(folder_a);
rs_check(2);
rs_lib = lib(folder_b);
rs_check(4);
clear rs_lib
rs_check(1);
rs_lib = lib(folder_a);
rs_check(2);
rs_f = rs_function(offsets(3));
rs_check(3);
clear rs_f
rs_check(2);
// The same folder compiled again with other code and loaded again.
mputl(rs_code("rs_f", offsets(5)), folder_a + "/rs_f.sci");
genlib("rs_lib_a", folder_a, %t, %f);
clear rs_lib_a
rs_lib = lib(folder_a);
rs_check(5);
clear rs_lib
rs_check(1);

// A local function of the caller: the user's level is that of the caller
// of mvt_J_sc, whatever the depth, and a function run deeper sees the
// functions of the levels below it.
rs_f = rs_function(offsets(1));
function FI = rs_depth_1(offset)
  rs_f = rs_function(offset);
  FI = rs_J("rs_f");
endfunction
function FI = rs_depth_2(offset)
  FI = [rs_depth_1(offset), rs_J("rs_f")];
endfunction
function FI = rs_inherits(offset)
  rs_f = rs_function(offset);
  FI = rs_deeper();
endfunction
function FI = rs_deeper()
  FI = rs_J("rs_f");
endfunction
rs_check(1);
assert_checkalmostequal(rs_depth_1(offsets(2)), FI_ref(2), 1e-13);
rs_check(1);
assert_checkalmostequal(rs_depth_2(offsets(3)), [FI_ref(3), FI_ref(1)], 1e-13);
rs_check(1);
assert_checkalmostequal(rs_inherits(offsets(4)), FI_ref(4), 1e-13);
rs_check(1);
// A variable of that name that is no function, at the caller's level,
// does not hide the console's function.
function FI = rs_not_a_function()
  rs_f = 3;
  FI = rs_J("rs_f");
endfunction
assert_checkalmostequal(rs_not_a_function(), FI_ref(1), 1e-13);

// Another name registered in the role: its function, and back.
assert_checkalmostequal(rs_J("rs_ref4"), FI_ref(4), 1e-13);
rs_check(1);

// Washed up: the next request finds everything again.
mvt_washup_sc();
rs_check(1);
clear rs_f
rs_check(1);
ulink(id);
mvt_washup_sc();
