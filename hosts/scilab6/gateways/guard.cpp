/*
 * Runs a gateway's body and turns a C++ exception into Scilab error 999 with STATUS_ERROR, while
 * Scilab's own abort passes through ahead of the catch-all.
 */
#include "gateways/guard.h"

#include <new>

#include "scilabexception.hxx"
extern "C" {
#include "Scierror.h"
#include "api_scilab.h"
}

namespace mvt_scilab6 {

int guarded(const char *fname, const std::function<int()> &serve) {
  try {
    return serve();
  } catch (const ast::InternalAbort &) {
    throw;
  } catch (const std::bad_alloc &) {
    Scierror(999, "%s: No more memory.\n", fname);
  } catch (...) {
    Scierror(999, "%s: Internal error \r\n", fname);
  }
  return STATUS_ERROR;
}

}  // namespace mvt_scilab6
