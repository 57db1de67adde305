// One call of one of the four functions, from the moment Scilab hands its
// inputs to the gateway until the gateway hands back the outputs, and the
// scope that makes it the request under way.
#ifndef MIRVAST_SCILAB6_REQUEST_H
#define MIRVAST_SCILAB6_REQUEST_H

#include <exception>
#include <vector>

#include "interface/store.h"
#include "model/adapter.h"
#include "model/scopes.h"
#include "model/target.h"
#include "stack-c.h"
#include "state.h"

namespace types {
class InternalType;
class Double;
}  // namespace types

namespace mvt_scilab6 {

struct Request {
  Request(const char *name, int count, types::InternalType **values, long long base)
      : fname(name), nin(count), in(values), positions(base) {}

  const char *fname;  // the library's name of the function
  int nin;            // the inputs as Scilab gave them
  types::InternalType **in;
  Positions positions;
  ModelArguments arguments;
  StoredInput stored[max_position];  // the inputs of the model call under way
  ModelTargets targets;              // the model names resolved so far
  char refusal[160] = {};            // the store's latest refusal, if any
  // Scilab's abort or exit, raised by a model function: the library is let
  // go of the request first, then the gateway raises it again.
  std::exception_ptr interruption;
  // Our functions' scopes, hidden from the first Scilab function run to
  // the end of the request: no Scilab code of ours runs in between.
  HiddenScopes scopes;
};

// Everything a request changes in the shared records, put back when it
// ends, so that a request nested in another leaves the outer one as it
// was; while it lasts, request is the request under way (state.h).
class RequestScope {
 public:
  RequestScope(Request &request, int index, int nin, int nout);
  ~RequestScope();
  RequestScope(const RequestScope &) = delete;
  RequestScope &operator=(const RequestScope &) = delete;

 private:
  Request *outer_;
  COM_struct saved_com_;
  int saved_lhsvar_[intersiz];
};

// The first double a new request may use: above everything the request
// under way holds, if any.
long long first_free_double();

// Raises the error of a service called with no request under way.
void report_no_request(const char *service);

// The request under way; outside the gateway (a library bound to another
// host, say) null, with an error raised that names the service.  Inline:
// the bridge asks five services for every model call.
inline Request *request_under_way(const char *service) {
  if (current == nullptr) {
    report_no_request(service);
  }
  return current;
}

// Finds the library's registry buffers (state.h), once; false when the
// library does not export them.
bool find_registry_entries();

}  // namespace mvt_scilab6

#endif
