// Models written as plain C++ functions, and their installation in the
// host as the eight interpreter functions the library runs by name.
#ifndef MVT_TEST_MODEL_H
#define MVT_TEST_MODEL_H

#include <functional>
#include <vector>

#include "support/library.h"

namespace mvt::test {

using Vector = std::vector<double>;

// x_{k+1} = f(u_k, x_k, k), cost sum_k L(u_k, x_k, k) + phi(x_T, T).
// Jacobians are N x N and N x C, column-major: entry j + N*i is the
// derivative of component j of f with respect to component i.
struct Model {
  int n = 1;  // state size N
  int c = 1;  // control size C
  std::function<Vector(const Vector &u, const Vector &x, int k)> f;
  std::function<Vector(const Vector &u, const Vector &x, int k)> f_x;
  std::function<Vector(const Vector &u, const Vector &x, int k)> f_u;
  std::function<double(const Vector &u, const Vector &x, int k)> L;
  std::function<Vector(const Vector &u, const Vector &x, int k)> L_u;
  std::function<Vector(const Vector &u, const Vector &x, int k)> L_x;
  std::function<double(const Vector &x, int k)> phi;
  std::function<Vector(const Vector &x, int k)> phi_x;
};

// A smooth nonlinear model whose state Jacobian is not symmetric, with
// exact derivatives, for any N and C.
Model nonlinear_model(int n, int c);

// The names the tests register unless they say otherwise.
const Names &default_names();

// Defines the model's eight functions in the host under the given names.
// Each answers a column (f, gradients) or an N x N / N x C matrix
// (Jacobians), and fails when its inputs do not have the model's sizes.
void install(const Model &model, const Names &names = default_names());

}  // namespace mvt::test

#endif
