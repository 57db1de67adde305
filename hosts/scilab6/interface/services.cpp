// The records of the gateway interface and the services that the library
// asks of its host: count tests, inputs and results in the value store,
// and descriptions of what a position holds.
#include <cstdio>
#include <cstring>

#include "interface/request.h"
#include "model/text.h"

// Scilab's headers after the library's: both define C2F alike.
#include "model/values.h"

extern "C" {
// The count checks further down read rhs and lhs from com, so it must hold the counts of the
// current call before a gateway runs them.
STACK_struct C2F(stack);
INTERSCI_struct C2F(intersci);
COM_struct C2F(com);
}

namespace mvt_scilab6 {
namespace {

// Equal bounds give the short form: 2 and 2 read "2 expected", while 1 and 3 read "1 to 3
// expected".
void report_count(const char *fname, const char *what, int min, int max) {
  if (min == max) {
    Scierror(999, "%s: Wrong number of %s argument(s): %d expected.\n", fname, what, min);
  } else {
    Scierror(999, "%s: Wrong number of %s argument(s): %d to %d expected.\n", fname, what, min,
             max);
  }
}

// Both bounds are allowed values; they come as pointers because the gateway passes its arguments
// the Fortran way.
bool count_in(int count, const int *min, const int *max) { return count >= *min && count <= *max; }

// Refuses a variable that does not fit; the message is kept so that the
// gateway can still show it if a later report replaces it.
void refuse_room(Request &request, long long needed, long long free) {
  // snprintf cuts the text to the size of refusal and still ends it with a zero byte.
  std::snprintf(request.refusal, sizeof request.refusal,
                "%s: Not enough room in the value store: %lld needed, %lld free.\n", request.fname,
                needed, free);
  // The finished text goes through "%s", so that a percent sign in it is not read as a format.
  Scierror(store_full_error, "%s", request.refusal);
}

Slot *place_real(Request &request, int position, types::Double *matrix) {
  const int rows = matrix->getRows();
  const int cols = matrix->getCols();
  // The cast comes before the product: with a 64-bit long, 50000 x 50000 gives 2500000000, which
  // an int cannot hold.
  const long count = static_cast<long>(rows) * cols;
  long long free = 0;
  Slot *slot = request.positions.reserve(position, count, &free);
  if (slot == nullptr) {
    refuse_room(request, count, free);
    return nullptr;
  }
  // reserve has already set first and end; the record built next reads them back before it
  // overwrites the slot. Its input field becomes 0, which marks the values as not fetched from an
  // input until fetch says otherwise.
  std::memcpy(values(*slot), matrix->get(), count * sizeof(double));
  *slot = Slot{'d', rows, cols, data_position('d', slot->first), slot->first, slot->end, 0};
  return slot;
}

Slot *place_string(Request &request, int position, types::String *text) {
  const wchar_t *wide = text->get(0);
  const long bytes = static_cast<long>(utf8_size(wide));
  constexpr long bytes_per_double = sizeof(double);
  // Rounds up to whole doubles with room for the terminator: 7 bytes need (7 + 8) / 8 = 1 double,
  // 8 bytes need 2, and an empty string still takes 1.
  const long doubles = (bytes + bytes_per_double) / bytes_per_double;  // with the zero byte
  long long free = 0;
  Slot *slot = request.positions.reserve(position, doubles, &free);
  if (slot == nullptr) {
    refuse_room(request, doubles, free);
    return nullptr;
  }
  // The record counts rows in UTF-8 bytes without the terminator, so a string of one two-byte
  // character is described as 2 x 1.
  write_utf8(wide, mvt::hosts::bytes(*slot));
  *slot = Slot{
      'c', static_cast<int>(bytes), 1, data_position('c', slot->first), slot->first, slot->end, 0};
  return slot;
}

void report_type(const Request &request, int position, char type) {
  const char *expected = type == 'c' ? "A string expected" : "A real matrix expected";
  Scierror(999, "%s: Wrong type for input argument #%d: %s.\n", request.fname, position, expected);
}

// Places input `position` with the type asked, or reports why it cannot.
Slot *fetch(Request &request, int position, char type) {
  // Positions count from 1 and the array from 0; getrhsvar has checked the range before it calls
  // fetch.
  types::InternalType *value = request.in[position - 1];
  Slot *slot = nullptr;
  if (type == 'd') {
    types::Double *matrix = real_matrix(value);
    if (matrix == nullptr) {
      report_type(request, position, type);
      return nullptr;
    }
    slot = place_real(request, position, matrix);
  } else {
    types::String *text = single_string(value);
    if (text == nullptr) {
      report_type(request, position, type);
      return nullptr;
    }
    slot = place_string(request, position, text);
  }
  // This mark must follow the placing, which resets input to 0. It lets fetched_already recognise
  // the slot at the next request.
  if (slot != nullptr) {
    slot->input = position;
  }
  return slot;
}

// A repeated request for the same input and type gets the same cells back, with whatever the
// gateway has written there since. Another type, or a createvar at that position (which leaves
// input at 0), makes getrhsvar place the input again.
bool fetched_already(const Slot &slot, int position, char type) {
  return slot.input == position && slot.type == type;
}

void describe(const Slot &slot, int *m, int *n, int *l) {
  *m = slot.rows;
  *n = slot.cols;
  *l = slot.data;
}

}  // namespace
}  // namespace mvt_scilab6

using namespace mvt_scilab6;

// Returns 1 when the number of inputs fits and 0 otherwise; the gateway must stop on 0, since the
// error is then already raised under the name it passed.
extern "C" int C2F(checkrhs)(char *fname, int *imin, int *imax, unsigned long /*fname_len*/) {
  if (request_under_way("checkrhs_") == nullptr) {
    return 0;
  }
  if (count_in(C2F(com).rhs, imin, imax)) {
    return 1;
  }
  report_count(fname, "input", *imin, *imax);
  return 0;
}

extern "C" int C2F(checklhs)(char *fname, int *imin, int *imax, unsigned long /*fname_len*/) {
  if (request_under_way("checklhs_") == nullptr) {
    return 0;
  }
  if (count_in(C2F(com).lhs, imin, imax)) {
    return 1;
  }
  report_count(fname, "output", *imin, *imax);
  return 0;
}

// On success m, n and lr describe the stored copy of the input; on a return of 0 they are left as
// they were.
extern "C" int C2F(getrhsvar)(int *number, char *type, int *m, int *n, int *lr,
                              unsigned long /*type_len*/) {
  Request *request = request_under_way("getrhsvar_");
  if (request == nullptr) {
    return 0;
  }
  const int position = *number;
  // These tests guard the indexing of request->in and of the positions below. Asking for input 3
  // of a call with 2 inputs reports "at least 3 expected".
  if (position < 1 || position > request->nin || !Positions::valid(position)) {
    Scierror(999, "%s: Wrong number of input argument(s): at least %d expected.\n", request->fname,
             position);
    return 0;
  }
  // fetch treats every type but 'd' as a string, so other letters must be turned away here.
  if (type[0] != 'd' && type[0] != 'c') {
    Scierror(999, "%s: Input argument #%d cannot be taken as type \"%c\".\n", request->fname,
             position, type[0]);
    return 0;
  }
  Slot &held = request->positions.at(position);
  const Slot *slot =
      fetched_already(held, position, type[0]) ? &held : fetch(*request, position, type[0]);
  if (slot == nullptr) {
    return 0;
  }
  describe(*slot, m, n, lr);
  return 1;
}

// Here m and n are read as the wanted size, and lr receives the index of the data. No value is
// written to the new cells, so the gateway must fill them itself.
extern "C" int C2F(createvar)(int *number, char *type, int *m, int *n, int *lr,
                              unsigned long /*type_len*/) {
  Request *request = request_under_way("createvar_");
  if (request == nullptr) {
    return 0;
  }
  const int position = *number;
  // A zero dimension is accepted: 0 x 3 reserves a count of 0.
  if (!Positions::valid(position) || type[0] != 'd' || *m < 0 || *n < 0) {
    Scierror(999, "%s: Cannot create a variable of type \"%c\", %d x %d, at position %d.\n",
             request->fname, type[0], *m, *n, position);
    return 0;
  }
  const long count = static_cast<long>(*m) * *n;
  long long free = 0;
  Slot *slot = request->positions.reserve(position, count, &free);
  if (slot == nullptr) {
    refuse_room(*request, count, free);
    return 0;
  }
  *slot = Slot{'d', *m, *n, data_position('d', slot->first), slot->first, slot->end, 0};
  describe(*slot, m, n, lr);
  return 1;
}

// Only looks at a position: it places nothing, and raises no error of its own when it returns 0.
extern "C" int C2F(mvt_varinfo)(int *position, char *type, int *m, int *n) {
  Request *request = request_under_way("mvt_varinfo_");
  if (request == nullptr || !Positions::valid(*position)) {
    return 0;
  }
  const Slot &slot = request->positions.at(*position);
  // A type of 0 marks a position that holds no variable.
  if (slot.type == 0) {
    return 0;
  }
  *type = slot.type;
  *m = slot.rows;
  *n = slot.cols;
  return 1;
}
