// One call of one of the four functions, from the moment Scilab hands its
// inputs to the gateway until the gateway hands back the outputs.
#ifndef MIRVAST_SCILAB6_REQUEST_H
#define MIRVAST_SCILAB6_REQUEST_H

#include <exception>
#include <vector>

#include "model_failure.h"
#include "native_call.h"
#include "scopes.h"
#include "store.h"

namespace types {
class InternalType;
class Double;
}  // namespace types

namespace mvt_scilab6 {

// Arguments of a model function kept from one call to the next within a
// request: a real matrix of the same shape is refilled, not rebuilt.
constexpr int max_kept_arguments = 4;

struct ModelArguments {
  types::Double *kept[max_kept_arguments] = {};
  std::vector<types::InternalType *> in;
  std::vector<types::InternalType *> out;

  ModelArguments() = default;
  ModelArguments(const ModelArguments &) = delete;
  ModelArguments &operator=(const ModelArguments &) = delete;
  ~ModelArguments();
};

struct Request {
  Request(const char *name, int count, types::InternalType **values, long long base)
      : fname(name), nin(count), in(values), positions(base) {
    forget_model_failure();  // a failure of an earlier request is not this one's
  }

  const char *fname;  // the library's name of the function
  int nin;            // the inputs as Scilab gave them
  types::InternalType **in;
  Positions positions;
  ModelArguments arguments;
  ModelTargets targets;    // the model names resolved so far
  char refusal[160] = {};  // the store's latest refusal, if any
  // Scilab's abort or exit, raised by a model function: the library is let
  // go of the request first, then the gateway raises it again.
  std::exception_ptr interruption;
  // Our functions' scopes, hidden from the first Scilab function run to
  // the end of the request: no Scilab code of ours runs in between.
  HiddenScopes scopes;
};

// The request under way (the innermost when one is nested in another), or
// null outside the gateway.
Request *current_request();

// The request under way; outside the gateway (a library bound to another
// host, say) null, with an error raised that names the service.
Request *request_under_way(const char *service);

}  // namespace mvt_scilab6

#endif
