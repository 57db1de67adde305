/*
 * Turns what goes wrong in a gateway into error 999 and a status: one function wraps the gateway's
 * body, the other is asked inside that body, before any work, whether user code is running.
 */
#include "gateways/guard.h"

#include <new>

#include "model/scopes.h"
#include "model/text.h"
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
    // Needs its own clause ahead of the catch-all, which would otherwise turn an abort into error
    // 999.
    throw;
  } catch (const std::bad_alloc &) {
    Scierror(999, "%s: No more memory.\n", fname);
  } catch (...) {
    Scierror(999, "%s: Internal error \r\n", fname);
  }
  // Reached only from the two handlers that raised an error.
  return STATUS_ERROR;
}

bool refused_inside_user_code() {
  const UserCodeUnderWay under_way = user_code_under_way();
  // An empty runner means no user code is under way.
  if (under_way.runner.empty()) {
    return false;
  }
  if (same_text(under_way.runner.c_str(), L"mvt_J_sc") ||
      same_text(under_way.runner.c_str(), L"mvt_T_sc")) {
    // The library's own words for a call during its evaluation.
    Scierror(999, "%ls: Cannot run while mvt_J_sc or mvt_T_sc is evaluating the model.\n",
             under_way.called.c_str());
  } else {
    Scierror(999, "%ls: Cannot run while %ls runs %ls.\n", under_way.called.c_str(),
             under_way.runner.c_str(), under_way.running);
  }
  return true;
}

}  // namespace mvt_scilab6
