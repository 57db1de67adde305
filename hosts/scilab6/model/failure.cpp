// The failure record of the latest model function (see failure.h).
#include "model/failure.h"

#include "model/text.h"
#include "model/values.h"
#include "state.h"

namespace mvt_scilab6 {

Failure failure;

namespace {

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

}  // namespace

const Failure &latest_failure() { return failure; }

void forget_model_failure() {
  failure.message.clear();  // keeps the strings' storage: once per model call
  failure.name.clear();
  failure.step = std::numeric_limits<double>::quiet_NaN();
}

void note_failure_message(const std::wstring &message) { failure.message = one_line(message); }

void note_failed_call(const std::wstring &name,
                      const std::vector<types::InternalType *> &arguments) {
  failure.name = name;
  if (failure.message.empty()) {
    failure.message = L"(no message)";
  }
  types::Double *step = arguments.empty() ? nullptr : real_matrix(arguments.back());
  if (step != nullptr && step->getSize() == 1) {
    failure.step = step->get(0);
  }
}

void note_failed_routine(const std::wstring &name, int step, const std::string &message) {
  failure.message = one_line(from_utf8(message.data(), message.size()));
  failure.name = name;
  failure.step = step;
}

}  // namespace mvt_scilab6
