// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// What does not fit the host's value store is refused with a clear message:
// an input, a result, a model function's argument, a model function's
// output.  The store holds 2^24 doubles; the variables of a request lie one
// after the other in position order (inputs, results, then the model
// function's arguments), each taking as many doubles as it has values.
exec(fullpath(string(mirvastlib)(1) + "/../tests/unit_tests/tm_helpers.sci"), -1);
store = 2^24;
full = 17;  // the error number of a full store
function y = tm_add(u, x, k), y = x + u, endfunction
function y = tm_one(u, x, k), y = 1, endfunction
function y = tm_zero(u, x, k), y = 0, endfunction
function y = tm_square(x, k), y = x^2, endfunction
function y = tm_twice(x, k), y = 2 * x, endfunction
scalar_model = ["tm_zero", "tm_zero", "tm_zero", "tm_add", "tm_one", "tm_one", "tm_square", ..
                "tm_twice"];
tm_register(scalar_model);

// A result: with N = C = 1, mvt_T_sc's inputs take 3T + 4 doubles, Th
// 2(T + 1), and etat's T + 1 do not fit.
T = 2900000;
u = ones(1, T);
bound = ones(1, T + 1);
assert_checkerror("mvt_T_sc(u, 0, -bound, bound, 1)", ..
                msprintf("mvt_T_sc: Not enough room in the value store: %d needed, %d free.", ..
                         T + 1, store - (5 * T + 6)), full);

// A model function's argument: with alpha padded to 9 values the inputs
// and results leave one double free; u_0 takes it, x_0 finds none.  The
// library reports that it could not run the function; the console shows
// why.
T = 2796200;
u = ones(1, T);
bound = ones(1, T + 1);
assert_checkequal(3 * T + 12 + 3 * (T + 1), store - 1);
tm_check_error("mvt_T_sc(u, 0, -bound, bound, ones(9, 1))", tm_internal_error("mvt_T_sc"), ..
                999, "mvt_T_sc: Not enough room in the value store: 1 needed, 0 free.");
clear u bound

// An input.
tm_register(tm_names);
[u, x0, lo, hi, alpha, c, p] = tm_problem(5);
huge = zeros(1, store + 1);
assert_checkerror("mvt_J_sc(u, x0, huge, hi, alpha, c, p)", ..
                msprintf("mvt_J_sc: Not enough room in the value store: %d needed, %d free.", ..
                         store + 1, store - 13), full);
clear huge

// A model function's output: positions 1 to 10 take 59 + 29 doubles.
function y = tm_f_huge(u, x, k), y = zeros(2^24, 1), endfunction
tm_register(tm_names_with(4, "tm_f_huge"));
tm_check_error("mvt_J_sc(u, x0, lo, hi, alpha, c, p)", tm_internal_error("mvt_J_sc"), 999, ..
                msprintf("mvt_J_sc: Output argument #1 of ""tm_f_huge"" does not fit the " + ..
                         "value store: %d values, %d free.", store, store - 88));

// Nothing of this stays behind.
tm_register(tm_names);
assert_checkalmostequal(mvt_J_sc(u, x0, lo, hi, alpha, c, p), ..
                        tm_reference(u, x0, lo, hi, alpha, c, p), 1e-12);
