// mvt_failure_sc: the failure of the latest model function the host ran.
//
//   [message, name, step] = mvt_failure_sc()
//
// message is the function's own error message on one line ("" when the
// latest request ran no model function that failed), name its name and
// step the step index it was given (%nan when unknown).
#include "double.hxx"
#include "gateways/host_functions.h"
#include "model/failure.h"
#include "string.hxx"
extern "C" {
#include "Scierror.h"
#include "api_scilab.h"
}

namespace mvt_scilab6 {

int failure_gateway(scilabEnv /*env*/, int nin, scilabVar * /*in*/, int nopt, scilabOpt /*opt*/,
                    int nout, scilabVar *out) {
  if (nin != 0 || nopt > 0) {
    Scierror(999, "%s: Wrong number of input argument(s): %d expected.\n", "mvt_failure_sc", 0);
    return STATUS_ERROR;
  }
  if (nout > 3) {
    Scierror(999, "%s: Wrong number of output argument(s): 0 to 3 expected.\n", "mvt_failure_sc");
    return STATUS_ERROR;
  }
  const Failure &failure = latest_failure();
  out[0] = reinterpret_cast<scilabVar>(new types::String(failure.message.c_str()));
  if (nout >= 2) {
    out[1] = reinterpret_cast<scilabVar>(new types::String(failure.name.c_str()));
  }
  if (nout >= 3) {
    out[2] = reinterpret_cast<scilabVar>(new types::Double(failure.step));
  }
  return STATUS_OK;
}

}  // namespace mvt_scilab6
