// mvt_failure_sc: the failure of the latest model function the host ran.
//
//   [message, name, step] = mvt_failure_sc()
//
// message is the function's own error message on one line ("" when the
// latest request ran no model function that failed), name its name and
// step the step index it was given (%nan when unknown).
#include "model_failure.h"

#include <cstring>
#include <cwchar>
#include <limits>

#include "host_functions.h"
#include "text.h"
#include "values.h"
extern "C" {
#include "Scierror.h"
#include "api_scilab.h"
}

namespace mvt_scilab6 {
namespace {

struct Failure {
  std::wstring message;
  std::wstring name;
  double step = std::numeric_limits<double>::quiet_NaN();
};

Failure failure;

// One line: line ends become spaces, surrounding blanks go.
std::wstring one_line(const std::wstring &text) {
  std::wstring line;
  for (wchar_t c : text) {
    if (c == L'\r') {
      continue;
    }
    line += c == L'\n' ? L' ' : c;
  }
  const auto first = line.find_first_not_of(L' ');
  if (first == std::wstring::npos) {
    return std::wstring();
  }
  return line.substr(first, line.find_last_not_of(L' ') - first + 1);
}

int serve(int nin, int nopt, int nout, scilabVar *out) {
  if (nin != 0 || nopt > 0) {
    Scierror(999, "%s: Wrong number of input argument(s): %d expected.\n", "mvt_failure_sc", 0);
    return STATUS_ERROR;
  }
  if (nout > 3) {
    Scierror(999, "%s: Wrong number of output argument(s): 0 to 3 expected.\n", "mvt_failure_sc");
    return STATUS_ERROR;
  }
  out[0] = reinterpret_cast<scilabVar>(new types::String(failure.message.c_str()));
  if (nout >= 2) {
    out[1] = reinterpret_cast<scilabVar>(new types::String(failure.name.c_str()));
  }
  if (nout >= 3) {
    out[2] = reinterpret_cast<scilabVar>(new types::Double(failure.step));
  }
  return STATUS_OK;
}

}  // namespace

void forget_model_failure() {
  failure.message.clear();
  failure.name.clear();
  failure.step = std::numeric_limits<double>::quiet_NaN();
}

void note_failure_message(const std::wstring &message) { failure.message = one_line(message); }

void note_failed_call(const char *name, std::size_t size,
                      const std::vector<types::InternalType *> &arguments) {
  failure.name = from_utf8(name, size);
  if (failure.message.empty()) {
    failure.message = L"(no message)";
  }
  types::Double *step = arguments.empty() ? nullptr : real_matrix(arguments.back());
  if (step != nullptr && step->getSize() == 1) {
    failure.step = step->get(0);
  }
}

void note_failed_routine(const char *name, int step, const std::string &message) {
  failure.message = one_line(from_utf8(message.data(), message.size()));
  failure.name = from_utf8(name, std::strlen(name));
  failure.step = step;
}

int failure_gateway(scilabEnv /*env*/, int nin, scilabVar * /*in*/, int nopt, scilabOpt /*opt*/,
                    int nout, scilabVar *out) {
  return serve(nin, nopt, nout, out);
}

}  // namespace mvt_scilab6
