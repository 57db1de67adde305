// The four Scilab functions and the host's own: how addinter registers
// them, and what each call of the four does around the library's gateway
// mirvast_.
//
// Of the services the library asks for, this host defines the records and
// the variable services (interface/); sci_gateway and
// Scierror are Scilab's own, from libscilab-cli: sci_gateway runs the entry
// function, Scierror raises the error.  The outputs are handed back here,
// once mirvast_ has returned.
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "gateways.h"
#include "gateways/guard.h"
#include "gateways/host_functions.h"
#include "interface/request.h"
#include "model/failure.h"
#include "model/parameters.h"
#include "model/text.h"

// Scilab's headers after the library's: both define C2F alike.
#include "double.hxx"
#include "list.hxx"
#include "scilabexception.hxx"
#include "string.hxx"
extern "C" {
#include "api_scilab.h"
#include "c_gateway_prototype.h"
#include "lasterror.h"
#include "sciprint.h"

// Uses the gateway types of c_gateway_prototype.h without including it.
#include "addfunction.h"
}

extern "C" int C2F(mirvast)();

namespace mvt_scilab6 {
namespace {

// When the library's own report replaced the store's refusal (a model
// function's variable had no room), the refusal is still shown.
void show_replaced_refusal(const Request &request) {
  if (request.refusal[0] != '\0' && getLastErrorNumber() != store_full_error) {
    sciprint("%s", request.refusal);
  }
}

types::InternalType *scilab_value(const Slot &slot) {
  if (slot.type != 'd') {
    return nullptr;
  }
  const long count = static_cast<long>(slot.rows) * slot.cols;
  if (count == 0) {
    return types::Double::Empty();  // Scilab 6 has one empty matrix, 0 x 0
  }
  auto *matrix = new types::Double(slot.rows, slot.cols);
  std::memcpy(matrix->get(), values(slot), count * sizeof(double));
  return matrix;
}

void discard(scilabVar *out, int count) {
  for (int j = 0; j < count; ++j) {
    reinterpret_cast<types::InternalType *>(out[j])->killMe();
    out[j] = nullptr;
  }
}

// Hands back the variables that the library designated, as many as asked.
int hand_back(const Request &request, int nout, scilabVar *out) {
  const int asked = std::min(std::max(1, nout), intersiz);
  for (int j = 0; j < asked; ++j) {
    const int position = C2F(intersci).lhsvar[j];
    if (position == 0) {
      if (j < nout) {  // never success with outputs missing
        discard(out, j);
        Scierror(999, "%s: Internal error: %d of the %d outputs asked were designated.\n",
                 request.fname, j, nout);
        return STATUS_ERROR;
      }
      return STATUS_OK;  // a statement: nothing to leave in ans
    }
    types::InternalType *value =
        Positions::valid(position) ? scilab_value(request.positions.at(position)) : nullptr;
    if (value == nullptr) {
      discard(out, j);
      Scierror(999, "%s: Output %d designates position %d, which holds no real matrix.\n",
               request.fname, j + 1, position);
      return STATUS_ERROR;
    }
    out[j] = reinterpret_cast<scilabVar>(value);
  }
  return STATUS_OK;
}

int serve(const char *fname, int index, int nin, scilabVar *in, int nopt, int nout,
          scilabVar *out) {
  if (nopt > 0) {
    Scierror(999, "%s: Wrong number of input argument(s): named arguments are not accepted.\n",
             fname);
    return STATUS_ERROR;
  }
  forget_model_failure();  // a failure of an earlier request is not this one's
  Request request(fname, nin, reinterpret_cast<types::InternalType **>(in), first_free_double());
  RequestScope scope(request, index, nin, nout);
  resetError();
  C2F(mirvast)();
  if (request.interruption) {
    resetError();  // the library's report of the function that did not return
    std::rethrow_exception(request.interruption);
  }
  if (isError() != 0) {
    show_replaced_refusal(request);
    return STATUS_ERROR;
  }
  return hand_back(request, nout, out);
}

// ---------------------------------------------------------------------------
// Parameters.  mvt_setf_sc takes an entry list("name", p1, ...) in place of
// a name: the library gets the name, the host records the parameters of
// that role (state.h), once the library took the names.

// The inputs as the library sees them (the names of list entries) and the
// parameters of each role; false, with the error raised, when an entry is
// neither a string nor such a list.
class SetfInputs {
 public:
  SetfInputs(const SetfInputs &) = delete;
  SetfInputs &operator=(const SetfInputs &) = delete;
  SetfInputs() = default;
  ~SetfInputs() {
    for (types::InternalType *name : names_) {
      name->DecreaseRef();  // killMe() deletes only what nothing refers to
      name->killMe();
    }
  }

  bool read(const char *fname, int nin, scilabVar *in) {
    inputs_.assign(in, in + std::max(nin, 0));
    for (int i = 0; i < nin; ++i) {
      auto *given = reinterpret_cast<types::InternalType *>(in[i]);
      if (given == nullptr || given->getType() != types::InternalType::ScilabList) {
        continue;  // the library judges it as it does today
      }
      std::wstring name;
      Parameters parameters;
      if (!split_entry(given, &name, &parameters)) {
        Scierror(999, "%s: Wrong type for input argument #%d: %s expected.\n", fname, i + 1,
                 entry_refusal);
        return false;
      }
      auto *text = new types::String(name.c_str());
      text->IncreaseRef();
      names_.push_back(text);
      inputs_[static_cast<std::size_t>(i)] = reinterpret_cast<scilabVar>(text);
      if (i < role_count) {
        parameters_[i] = parameters;
      }
    }
    return true;
  }
  scilabVar *inputs() { return inputs_.data(); }
  const Parameters (&parameters() const)[role_count] { return parameters_; }

 private:
  std::vector<scilabVar> inputs_;
  std::vector<types::String *> names_;  // made here, held until the request ends
  Parameters parameters_[role_count];
};

// ---------------------------------------------------------------------------
// The four functions, in the order of the library's gateway table, then the
// host's own: gateway_functions' order (gateways.h).

template <int Index>
int gateway(scilabEnv /*env*/, int nin, scilabVar *in, int nopt, scilabOpt /*opt*/, int nout,
            scilabVar *out);

constexpr int setf_index = 3;
constexpr int washup_index = 4;

struct Function {
  GW_C_FUNC entry;
  int outputs;  // the most it hands back (the library's four)
};

const Function functions[] = {
    {gateway<1>, 3},    {gateway<2>, 2},     {gateway<setf_index>, 0}, {gateway<washup_index>, 0},
    {model_gateway, 0}, {lbfgsb_gateway, 0}, {failure_gateway, 0},     {ipm_gateway, 0},
};
static_assert(std::size(functions) == mvt::gateway_count, "an entry for every gateway function");

// The library counts a statement as one output, as the old interpreter
// did, so it would accept a = mvt_setf_sc(...), store the names and give
// nothing back.  A count above what a function gives is refused here,
// before the library runs, so that the refused call changes nothing.
bool outputs_accepted(const char *fname, const Function &function, int nout) {
  if (nout <= function.outputs) {
    return true;
  }
  if (function.outputs == 0) {
    Scierror(999, "%s: Wrong number of output argument(s): 0 expected.\n", fname);
  } else {
    Scierror(999, "%s: Wrong number of output argument(s): 0 to %d expected.\n", fname,
             function.outputs);
  }
  return false;
}

template <int Index>
int gateway(scilabEnv /*env*/, int nin, scilabVar *in, int nopt, scilabOpt /*opt*/, int nout,
            scilabVar *out) {
  const char *fname = mvt::gateway_functions[Index - 1];
  if (!outputs_accepted(fname, functions[Index - 1], nout)) {
    return STATUS_ERROR;
  }
  return guarded(fname, [&]() -> int {
    if (refused_inside_user_code()) {
      return STATUS_ERROR;
    }
    if (Index == setf_index) {
      SetfInputs inputs;
      if (!inputs.read(fname, nin, in)) {
        return STATUS_ERROR;
      }
      const int status = serve(fname, Index, nin, inputs.inputs(), nopt, nout, out);
      if (status == STATUS_OK) {
        model_parameters.replace(inputs.parameters());  // none for a plain name
      }
      return status;
    }
    const int status = serve(fname, Index, nin, in, nopt, nout, out);
    if (Index == washup_index && status == STATUS_OK) {
      release_lbfgsb_solves();  // the host's own work storage goes with the library's
      model_parameters.clear();
      forget_resolutions();  // and what the model names stood for
    }
    return status;
  });
}

// ---------------------------------------------------------------------------
// One host per process.  Scilab loads libraries into the global scope and
// the dynamic linker takes libmirvast.so by its name: a host loaded after
// another one (from another folder, or a copy) gets the library loaded for
// the first, bound to the first host's records and services, and even its
// own references to them resolve to the first host's.  Its calls could not
// work, so such a load is refused.  (A refused host stays mapped, as any
// host does: see nodelete in CMakeLists.txt.)

// The resolved file of the shared object that holds address.
std::string file_holding(const void *address) {
  Dl_info info{};
  char resolved[PATH_MAX];
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr ||
      realpath(info.dli_fname, resolved) == nullptr) {
    return {};
  }
  return resolved;
}

// The folder of the host whose services the library calls, when that is
// not this host; "" when it is.
std::string services_taken_elsewhere() {
  const std::string own = file_holding(reinterpret_cast<const void *>(&file_holding));
  const std::string provider = file_holding(reinterpret_cast<const void *>(&C2F(checkrhs)));
  if (own.empty() || provider.empty() || provider == own) {
    return {};
  }
  return provider.substr(0, provider.rfind('/'));
}

}  // namespace

}  // namespace mvt_scilab6

using namespace mvt_scilab6;

// addinter's entry: called once for each name it was given.
extern "C" int mirvast_scilab6(wchar_t *name) {
  const std::string elsewhere = services_taken_elsewhere();
  if (!elsewhere.empty()) {
    const std::string message = "mirvast_scilab6: mirvast is already loaded from " + elsewhere +
                                "; restart Scilab to load it from another folder.";
    throw ast::InternalError(from_utf8(message.data(), message.size()));
  }
  if (!find_registry_entries()) {
    throw ast::InternalError(L"mirvast_scilab6: libmirvast.so exports no model registry.");
  }
  for (int i = 0; i < mvt::gateway_count; ++i) {
    const char *function = mvt::gateway_functions[i];
    const std::wstring scilab_name = from_utf8(function, std::strlen(function));
    if (scilab_name == name) {
      addCFunction(scilab_name.c_str(), functions[i].entry, L"mirvast");
      return 1;
    }
  }
  std::string expected;
  for (int i = 0; i < mvt::gateway_count; ++i) {
    expected += i == 0 ? "" : i + 1 < mvt::gateway_count ? ", " : " or ";
    expected += mvt::gateway_functions[i];
  }
  sciprint("mirvast_scilab6: Unknown function \"%ls\": %s expected.\n", name, expected.c_str());
  return 0;
}
