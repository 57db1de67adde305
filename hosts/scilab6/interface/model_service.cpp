// scistring_: runs what a model name stands for, a user's Scilab function or
// a linked routine, on variables of the value store, through the model's one
// call (ModelCall::run), which hands its first output to the store here.
#include <exception>

#include "interface/request.h"
#include "model/adapter.h"
#include "model/failure.h"

// Scilab's headers after the library's: both define C2F alike.
#include "scilabexception.hxx"
extern "C" {
#include "sciprint.h"
}

namespace mvt_scilab6 {
namespace {

// The store from position first on: the call's output takes the place of
// its inputs there (positions below first have not moved, so that is where
// placing it at first starts).
class StoreSink final : public OutputSink {
 public:
  StoreSink(Positions &positions, int first) : positions_(positions), first_(first) {}

  double *place(char type, int rows, int cols, long long count, long long *free) override {
    Slot *slot = positions_.reserve(first_, count, free);
    if (slot == nullptr) {
      return nullptr;
    }
    slot->type = type;
    slot->rows = rows;
    slot->cols = cols;
    slot->data = data_position('d', slot->first);
    return values(*slot);
  }

  void nothing() override { positions_.clear_from(first_); }

 private:
  Positions &positions_;
  int first_;
};

bool run_model_function(Request &request, int first, const char *name, std::size_t size,
                        int outputs, int inputs) {
  if (!Positions::valid(first) || inputs < 0 || first + inputs - 1 > max_position) {
    return false;
  }
  StoredInput *stored = request.stored;
  for (int i = 0; i < inputs; ++i) {
    const Slot &slot = request.positions.at(first + i);
    StoredInput &input = stored[i];
    input.type = slot.type;
    input.rows = slot.rows;
    input.cols = slot.cols;
    input.count = slot.end - slot.first;
    input.values = values(slot);
    input.text = mvt::hosts::bytes(slot);
  }
  forget_model_failure();
  ModelCall call(request.fname, &request.targets, failure_record(), ModelCall::as_error);
  RequestCall wanted;
  wanted.inputs = stored;
  wanted.count = inputs;
  wanted.outputs = outputs;
  wanted.arguments = &request.arguments;
  wanted.scopes = &request.scopes;
  StoreSink sink(request.positions, first);
  return call.run_request(name, size, registry_role(name), wanted, sink);
}

}  // namespace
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
  request->arguments.release();
  return 0;
}
