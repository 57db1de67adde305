// The settings of mvt_ipm_sc: one struct, whose fields are named as the
// options of mvt_solve_sc that they carry (macros/private/
// mvt_solve_options.sci, the rows whose setting is "yes"), and stall.
#ifndef MIRVAST_SCILAB6_IPM_SETTINGS_H
#define MIRVAST_SCILAB6_IPM_SETTINGS_H

#include <vector>

#include "callable.hxx"
#include "interior_point.h"

namespace mvt_scilab6 {

struct IpmSettings {
  mvt::ipm::Options options;          // tol, max_iterations and hessian set
  std::vector<double> control_lower;  // umin, C x T
  std::vector<double> control_upper;  // umax, C x T
  bool print_iterations = false;      // display "iter"
  types::Callable *output = nullptr;  // or none
  // The data of an output given as list(f, data), called f(it, data);
  // null when output is a function alone.  Held by the settings.
  types::InternalType *output_data = nullptr;
  types::Callable *stall = nullptr;  // or none
  bool vectorized = false;           // vectorized: the model's functions take whole passes
};

// Reads argument position of fname, the settings, for C controls and T
// steps: a struct with exactly the fields umin, umax (C x T real
// matrices), tol (a positive finite number), max_iter (a non-negative
// integer), hessian ("differences", "bfgs", "bfgs-then-differences" or
// "automatic"), display ("off", "final" or "iter"), output and stall (a
// Scilab function or []; output also list(f, data), a function and its
// data), and optionally vectorized (%t or %f, %f when absent: each model
// function takes the steps of a whole pass, model/vectorized.h).  False, with
// the error raised (Scierror, naming the field), when it is not that.
bool read_ipm_settings(const char *fname, int position, types::InternalType *given, int controls,
                       int steps, IpmSettings *to);

}  // namespace mvt_scilab6

#endif
