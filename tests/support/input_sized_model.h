// A model whose sizes come from its inputs, so that one set of model
// functions serves every shape: nonlinear dynamics, quadratic costs, and
// their exact derivatives.
#ifndef MVT_TEST_INPUT_SIZED_MODEL_H
#define MVT_TEST_INPUT_SIZED_MODEL_H

#include <optional>
#include <vector>

#include "memory_host.h"
#include "roles.h"

namespace mvt::test {

// The inputs a model function is run on, as views of the values it was
// given.
struct StepInputs {
  const std::vector<double> *u = nullptr;  // an empty one for (x, k)
  const std::vector<double> *x = nullptr;
  int k = 0;
};

// (u, x, k) or (x, k): the last two inputs are the state and the step, the
// one before them, if any, the control.  Nothing unless every input is a
// real matrix and the step has a value.
std::optional<StepInputs> step_inputs(const std::vector<memory_host::Value> &inputs);

// What the model answers for a role on (u, x, k), shaped as the role
// requires: 1 x 1 costs, N x 1 state gradients and dynamics, C x 1 control
// gradient, N x N and N x C Jacobians.  gain scales the dynamics and the
// state terms of the costs.
memory_host::Value model_output(Role role, const std::vector<double> &u,
                                const std::vector<double> &x, int k, double gain = 1.0);

// The host function of a role: the model's output on its inputs, a failure
// on inputs that are not (u, x, k) or (x, k).
memory_host::Function input_sized_function(Role role, double gain = 1.0);

// Defines the model's eight functions in the host under these names.
void define_input_sized_model(const Names &names);

}  // namespace mvt::test

#endif
