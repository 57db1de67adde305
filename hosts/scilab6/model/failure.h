// What the host keeps of a model function that failed: its own error
// message, its name, the step it was run for and, for a solve, its role,
// the kind of the failure and its detail.  mvt_J_sc and mvt_T_sc then
// report only the library's internal error, mvt_ipm_sc hands the record of
// its solve back in its result; mvt_failure_sc gives the latest record to
// the Scilab functions that want to say why.
#ifndef MIRVAST_SCILAB6_MODEL_FAILURE_H
#define MIRVAST_SCILAB6_MODEL_FAILURE_H

#include <limits>
#include <string>

namespace mvt_scilab6 {

struct Failure {
  std::wstring message;  // on one line; "" when no model function failed
  std::wstring name;
  double step = std::numeric_limits<double>::quiet_NaN();  // NaN when unknown
  int role = -1;                                           // the role's index; -1 when unknown
  // The kind of the failure (vocabulary/failure_kinds.h: "error", "ierr",
  // "size", "unlinked"); "" when nothing failed.
  std::string kind;
  std::wstring detail;  // what the kind names, as mvt_ipm_sc's result gives it

  bool present() const { return !kind.empty(); }

  // Records a failure, with the line that its message says (on one line).
  void note(const std::wstring &function, int role_index, double at_step, const char *what,
            const std::wstring &details, const std::wstring &line);
  // The same for the first failure of a solve: nothing when one is recorded.
  void note_first(const std::wstring &function, int role_index, double at_step, const char *what,
                  const std::wstring &details, const std::wstring &line);
};

// The record (state.h: the failure), which mvt_failure_sc reads.
const Failure &latest_failure();

// The record as the calls of the library's requests and of mvt_model_sc
// write it (ModelCall, model/adapter.h).
Failure &failure_record();

// Forgets the record: at the start of every request and model call.
void forget_model_failure();

// The record of a solve becomes the latest (mvt_ipm_sc, once it ends).
void publish_failure(const Failure &record);

// An error's message as a sentence: without the line ends that Scierror's
// messages carry.
std::wstring without_line_end(std::wstring message);

}  // namespace mvt_scilab6

#endif
