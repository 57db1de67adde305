// The Scilab functions of the toolbox's host, in the order in which it
// registers them: first the library's four, in the order of the library's
// gateway table (the function index com_.fin 1 to 4), then the host's own.
// The one list: the host registers these and names them in its refusal of
// another, the build writes it into the toolbox's etc/mirvast.start
// (addinter's list), tools/help-to-markdown.py orders the reference page's
// gateways by it and the test programs name the four by it.  The macros
// ask the host for it (mvt_model_sc([], "gateways")).
#ifndef MVT_VOCABULARY_GATEWAYS_H
#define MVT_VOCABULARY_GATEWAYS_H

#include <iterator>

namespace mvt {

// One name a line, between the quotes: the build and the reference page's
// tool read it so.
constexpr const char *gateway_functions[] = {
    "mvt_J_sc",     "mvt_T_sc",      "mvt_setf_sc",    "mvt_washup_sc",
    "mvt_model_sc", "mvt_lbfgsb_sc", "mvt_failure_sc", "mvt_ipm_sc",
};

constexpr int gateway_count = static_cast<int>(std::size(gateway_functions));

// The library's own, gateway_functions[0] to [3].
constexpr int library_function_count = 4;

}  // namespace mvt

#endif
