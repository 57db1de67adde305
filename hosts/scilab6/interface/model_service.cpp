// scistring_: runs what a model name stands for, a user's Scilab function or
// a linked routine, on variables of the value store.  The request is read
// here (the role of the registry buffer the name lies in, the inputs, the
// name resolved in the request's targets) and run by the model's one call
// (ModelCall::run_request), which hands its first output to the store.
#include <exception>

#include "interface/request.h"
#include "model/adapter.h"
#include "model/failure.h"
#include "model/target.h"
#include "role_table.h"
#include "state.h"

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

// The role whose registry buffer the library handed (the bridge names a
// model function by its buffer, found once: state.h); -1 when name is none
// of them.
int registry_role(const char *name) {
  for (int i = 0; i < role_count; ++i) {
    if (registry_entries[i] == name) {
      return i;
    }
  }
  return -1;
}

// The inputs as a routine of role takes them (RoutineStep).
RoutineStep routine_step(int role, const StoredInput *inputs, int count) {
  RoutineStep step;
  if (role < 0) {
    return step;
  }
  const auto as_role = static_cast<Role>(role);
  const bool with_control = mvt::takes_control(as_role);
  if (count != mvt::input_count(as_role)) {
    return step;
  }
  const StoredInput &control = inputs[0];
  const StoredInput &state = inputs[with_control ? 1 : 0];
  const StoredInput &k = inputs[count - 1];
  if (control.type != 'd' || state.type != 'd' || k.type != 'd' || k.count <= 0) {
    return step;
  }
  step.given = true;
  step.n_cmd = with_control ? control.rows * control.cols : 0;
  step.n_etat = state.rows * state.cols;
  step.u = with_control ? control.values : nullptr;
  step.x = state.values;
  step.k = static_cast<int>(*k.values);
  step.shape = mvt::output_shape(as_role, step.n_cmd, step.n_etat);
  return step;
}

bool run_model_function(Request &request, int first, const char *name, std::size_t size,
                        int outputs, int inputs) {
  if (!Positions::valid(first) || inputs < 0 || first + inputs - 1 > max_position) {
    return false;
  }
  const int role = registry_role(name);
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
  RequestCall wanted;
  wanted.inputs = stored;
  wanted.count = inputs;
  wanted.step = routine_step(role, stored, inputs);
  wanted.outputs = outputs;
  wanted.arguments = &request.arguments;
  wanted.scopes = &request.scopes;
  forget_model_failure();
  ModelTargets &targets = request.targets;
  ModelCall call(request.fname, &targets, failure_record(), ModelCall::as_error);
  StoreSink sink(request.positions, first);
  return call.run_request(targets.of_registry(role, name, size), role, wanted, sink);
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
