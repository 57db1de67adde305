// The failure record of the latest model function (see failure.h).
#include "model/failure.h"

#include "state.h"

namespace mvt_scilab6 {

// Holds the one shared record of the latest failed model function, read through a const reference
// and written through a mutable one. It is cleared before a call, then filled by a note or
// replaced whole by a solve's record; noting a message flattens it to one line.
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
  // For two spaces, "ab" and a space, first is 2 and the last non-blank 3, so 3 - 2 + 1 = 2
  // characters are kept.
  return line.substr(first, line.find_last_not_of(L' ') - first + 1);
}

}  // namespace

const Failure &latest_failure() { return failure; }

Failure &failure_record() { return failure; }

void forget_model_failure() {
  failure.message.clear();  // keeps the strings' storage: once per model call
  failure.name.clear();
  failure.step = std::numeric_limits<double>::quiet_NaN();
  failure.role = -1;
  // present() tests the kind alone, so this is the clear that lets note_first record again.
  failure.kind.clear();
  failure.detail.clear();
}

void publish_failure(const Failure &record) { failure = record; }

void Failure::note(const std::wstring &function, int role_index, double at_step, const char *what,
                   const std::wstring &details, const std::wstring &line) {
  name = function;
  role = role_index;
  step = at_step;
  kind = what;
  detail = details;
  message = one_line(line);
}

void Failure::note_first(const std::wstring &function, int role_index, double at_step,
                         const char *what, const std::wstring &details, const std::wstring &line) {
  if (!present()) {
    note(function, role_index, at_step, what, details, line);
  }
}

std::wstring without_line_end(std::wstring message) {
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
    message.pop_back();
  }
  return message;
}

}  // namespace mvt_scilab6
