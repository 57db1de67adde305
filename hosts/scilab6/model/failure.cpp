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
  failure.role = -1;
  failure.kind.clear();
  failure.detail.clear();
}

void publish_failure(const Failure &record) { failure = record; }

void Failure::note_first(const std::wstring &function, int role_index, int at_step,
                         const char *what, const std::wstring &details, const std::wstring &line) {
  if (present()) {
    return;
  }
  name = function;
  role = role_index;
  step = at_step;
  kind = what;
  detail = details;
  message = one_line(line);
}

std::wstring without_line_end(std::wstring message) {
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
    message.pop_back();
  }
  return message;
}

void note_failure_message(const std::wstring &message) { failure.message = one_line(message); }

void note_failed_call(const std::wstring &name,
                      const std::vector<types::InternalType *> &arguments) {
  failure.name = name;
  if (failure.message.empty()) {
    failure.message = L"(no message)";
  }
  failure.kind = "error";
  failure.detail = failure.message;
  types::Double *step = arguments.empty() ? nullptr : real_matrix(arguments.back());
  if (step != nullptr && step->getSize() == 1) {
    failure.step = step->get(0);
  }
}

void note_failed_routine(const std::wstring &name, int step, const std::string &message) {
  failure.message = one_line(from_utf8(message.data(), message.size()));
  failure.name = name;
  failure.step = step;
  failure.kind = "ierr";
  failure.detail = failure.message;
}

}  // namespace mvt_scilab6
