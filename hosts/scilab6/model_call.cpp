// scistring_: runs a user's Scilab function on variables of the value store
// and places its first output where the library reads it.
#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>

#include "model_failure.h"
#include "native_call.h"
#include "request.h"
#include "stack-c.h"
#include "text.h"

// Scilab's headers after the library's: both define C2F alike.
#include "scilabexception.hxx"
#include "values.h"
extern "C" {
#include "lasterror.h"
#include "sciprint.h"
}

namespace mvt_scilab6 {
namespace {

// ---------------------------------------------------------------------------
// Wide names of the functions run, so that each name is converted once.  A
// request nested in another is refused by the library before it runs any
// function, so an entry in use by a call under way is never replaced.

struct KnownName {
  char bytes[32];
  std::size_t size = 0;
  unsigned long used = 0;  // 0: free; otherwise the stamp of its latest use
  std::wstring wide;
};

constexpr int known_name_count = 16;
KnownName known_names[known_name_count];
unsigned long name_clock = 0;

KnownName &least_recently_used() {
  KnownName *oldest = &known_names[0];
  for (KnownName &known : known_names) {
    if (known.used < oldest->used) {
      oldest = &known;
    }
  }
  return *oldest;
}

const std::wstring &wide_name(const char *name, std::size_t size) {
  ++name_clock;
  for (KnownName &known : known_names) {
    if (known.used != 0 && known.size == size && std::memcmp(known.bytes, name, size) == 0) {
      known.used = name_clock;
      return known.wide;
    }
  }
  static std::wstring long_name;
  if (size >= sizeof known_names[0].bytes) {
    long_name = from_utf8(name, size);
    return long_name;
  }
  KnownName &known = least_recently_used();
  std::memcpy(known.bytes, name, size);
  known.size = size;
  known.used = name_clock;
  known.wide = from_utf8(name, size);
  return known.wide;
}

// ---------------------------------------------------------------------------
// Arguments.

double *store_at(long long first) { return C2F(stack).Stk + (first - 1); }

types::Double *real_argument(ModelArguments &arguments, int index, const Slot &slot) {
  types::Double *value = index < max_kept_arguments ? arguments.kept[index] : nullptr;
  if (value == nullptr || value->getRows() != slot.rows || value->getCols() != slot.cols) {
    value = new types::Double(slot.rows, slot.cols);
    if (index < max_kept_arguments) {
      if (arguments.kept[index] != nullptr) {
        arguments.kept[index]->killMe();
      }
      arguments.kept[index] = value;
    }
  }
  const long count = static_cast<long>(slot.rows) * slot.cols;
  std::memcpy(value->get(), store_at(slot.first), count * sizeof(double));
  return value;
}

types::InternalType *argument(ModelArguments &arguments, int index, const Slot &slot) {
  if (slot.type == 'd') {
    return real_argument(arguments, index, slot);
  }
  if (slot.type == 'c') {
    const char *bytes = reinterpret_cast<const char *>(store_at(slot.first));
    return new types::String(from_utf8(bytes, std::strlen(bytes)).c_str());
  }
  return nullptr;
}

bool is_kept(const ModelArguments &arguments, const types::InternalType *value) {
  return value != nullptr && std::find(std::begin(arguments.kept), std::end(arguments.kept),
                                       value) != std::end(arguments.kept);
}

bool is_argument(const ModelArguments &arguments, const types::InternalType *value) {
  return std::find(arguments.in.begin(), arguments.in.end(), value) != arguments.in.end();
}

// Frees the outputs and the arguments built for this call alone.  A kept
// argument that the function stored somewhere (a global, say) now belongs
// there and is not refilled again.
void release_call_values(ModelArguments &arguments) {
  // An output may hold an argument (a list of it, say): freeing the output
  // must not free the argument with it, so the arguments are held meanwhile.
  for (types::InternalType *value : arguments.in) {
    value->IncreaseRef();
  }
  for (std::size_t i = 0; i < arguments.out.size(); ++i) {
    types::InternalType *value = arguments.out[i];
    bool seen = is_argument(arguments, value);
    for (std::size_t j = 0; j < i && !seen; ++j) {
      seen = arguments.out[j] == value;
    }
    if (value != nullptr && !seen) {
      value->killMe();
    }
  }
  arguments.out.clear();
  for (types::InternalType *value : arguments.in) {
    value->DecreaseRef();
  }
  for (types::InternalType *value : arguments.in) {
    if (!is_kept(arguments, value)) {
      value->killMe();
    }
  }
  arguments.in.clear();
  for (types::Double *&kept : arguments.kept) {
    if (kept != nullptr && kept->isRef()) {
      kept = nullptr;
    }
  }
}

// ---------------------------------------------------------------------------
// The call.

void show(const std::wstring &message) {
  note_failure_message(message);
  if (message.empty()) {
    return;
  }
  const bool ends_line = message.back() == L'\n';
  sciprint("%ls%s", message.c_str(), ends_line ? "" : "\n");
}

// Runs the function; a failure shows the function's own message.
bool run(const ModelTarget *target, const std::wstring &name, ModelArguments &arguments,
         int outputs) {
  HeldArguments held(arguments.in);
  try {
    if (call_model_function(target, name, arguments.in, outputs, arguments.out)) {
      return true;
    }
    const wchar_t *message = getLastErrorMessage();
    show(message == nullptr ? std::wstring() : std::wstring(message));
  } catch (const ast::InternalAbort &) {
    throw;  // abort or exit: not a failure of the function, the end of the script
  } catch (const ast::ScilabException &error) {
    show(error.GetErrorMessage());
  } catch (const std::exception &error) {
    sciprint("%s\n", error.what());
  }
  return false;
}

// ---------------------------------------------------------------------------
// The first output.

char kind_letter(types::InternalType *value) {
  if (value->isDouble()) {
    return 'z';  // complex, or not a plain matrix
  }
  if (value->isString()) {
    return 'c';
  }
  if (value->isBool()) {
    return 'b';
  }
  if (value->isInt()) {
    return 'i';
  }
  return 'o';
}

// Records the output at position first: a real matrix with its values at
// the data position that the input there had (positions below first have
// not moved, so that is where placing it at first starts), anything else by
// its kind and shape alone.
bool place_output(Request &request, int first, types::InternalType *value, const char *name) {
  Positions &positions = request.positions;
  long long free = 0;
  if (value == nullptr) {
    positions.clear_from(first);  // the function gave no output
    return true;
  }
  types::Double *matrix = real_matrix(value);
  const long count = matrix == nullptr ? 0 : static_cast<long>(matrix->getSize());
  Slot *slot = positions.reserve(first, count, &free);
  if (slot == nullptr) {
    sciprint(
        "%s: Output argument #1 of \"%s\" does not fit the value store: %ld values, %lld free.\n",
        request.fname, name, count, free);
    return false;
  }
  slot->data = data_position('d', slot->first);
  if (matrix == nullptr) {
    slot->type = kind_letter(value);
    if (value->isGenericType()) {
      slot->rows = value->getAs<types::GenericType>()->getRows();
      slot->cols = value->getAs<types::GenericType>()->getCols();
    }
    return true;
  }
  slot->type = 'd';
  slot->rows = matrix->getRows();
  slot->cols = matrix->getCols();
  std::memcpy(store_at(slot->first), matrix->get(), count * sizeof(double));
  return true;
}

bool run_model_function(Request &request, int first, const char *name, std::size_t size,
                        int outputs, int inputs) {
  if (!Positions::valid(first) || inputs < 0 || first + inputs - 1 > max_position) {
    return false;
  }
  const ModelTarget *target = request.targets.find(name, size);
  if (target != nullptr && target->function == nullptr && target->routine != nullptr) {
    return run_routine(request, first, name, request.targets.role(), target->routine, inputs);
  }
  ModelArguments &arguments = request.arguments;
  arguments.in.clear();
  arguments.out.clear();
  for (int i = 0; i < inputs; ++i) {
    types::InternalType *value = argument(arguments, i, request.positions.at(first + i));
    if (value == nullptr) {
      release_call_values(arguments);
      return false;
    }
    arguments.in.push_back(value);
  }
  forget_model_failure();
  request.scopes.hide();
  bool placed = run(target, wide_name(name, size), arguments, outputs);
  if (!placed) {
    note_failed_call(name, size, arguments.in);
  } else {
    resetError();  // whatever the function caught itself is over
    types::InternalType *output = arguments.out.empty() ? nullptr : arguments.out[0];
    placed = place_output(request, first, output, name);
  }
  release_call_values(arguments);
  return placed;
}

}  // namespace

ModelArguments::~ModelArguments() {
  for (types::Double *value : kept) {
    if (value != nullptr) {
      value->killMe();
    }
  }
}

}  // namespace mvt_scilab6

using namespace mvt_scilab6;

extern "C" int C2F(scistring)(int *ifirst, char *name, int *mlhs, int *mrhs,
                              unsigned long name_len) {
  Request *request = request_under_way("scistring_");
  if (request == nullptr) {
    return 0;
  }
  try {
    return run_model_function(*request, *ifirst, name, name_len, *mlhs, *mrhs) ? 1 : 0;
  } catch (const ast::InternalAbort &) {
    request->interruption = std::current_exception();  // raised again past the library
  } catch (const std::exception &error) {
    sciprint("%s: %s\n", request->fname, error.what());
  } catch (...) {
  }
  release_call_values(request->arguments);
  return 0;
}
