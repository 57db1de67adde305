// What the host keeps of a model function that failed: its own error
// message, its name and the step it was run for.  mvt_J_sc and mvt_T_sc
// then report only the library's internal error; mvt_failure_sc gives this
// record to the Scilab functions that want to say why.
#ifndef MIRVAST_SCILAB6_MODEL_FAILURE_H
#define MIRVAST_SCILAB6_MODEL_FAILURE_H

#include <limits>
#include <string>
#include <vector>

namespace types {
class InternalType;
}  // namespace types

namespace mvt_scilab6 {

struct Failure {
  std::wstring message;  // on one line; "" when no model function failed
  std::wstring name;
  double step = std::numeric_limits<double>::quiet_NaN();  // NaN when unknown
};

// The record (state.h: the failure).
const Failure &latest_failure();

// Forgets the record: at the start of every request and model call.
void forget_model_failure();

// The message a failing model function gave.
void note_failure_message(const std::wstring &message);

// The function that failed and its arguments (the last one is the step).
void note_failed_call(const std::wstring &name,
                      const std::vector<types::InternalType *> &arguments);

// A linked routine that failed, with the host's line about it.
void note_failed_routine(const std::wstring &name, int step, const std::string &message);

}  // namespace mvt_scilab6

#endif
