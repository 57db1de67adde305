// The vectorized form of a model function (see vectorized.h): the batch
// calls of ScilabModel and the check of their outputs' shapes.
#include "model/vectorized.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "double.hxx"
#include "model/adapter.h"
#include "model/call.h"

namespace mvt_scilab6 {
namespace {

using mvt::FailureKind;

// Keeps the order of the other dimensions: {2, 1, 50} gives {2, 50}, and {1, 1} gives an empty
// vector.
std::vector<int> without_ones(const std::vector<int> &dims) {
  std::vector<int> kept;
  std::copy_if(dims.begin(), dims.end(), std::back_inserter(kept), [](int d) { return d != 1; });
  return kept;
}

// The columns of values, rows x m, as a fresh Scilab matrix.
types::Double *columns_of(const double *values, int rows, int m) {
  // The caller owns the matrix; run_columns frees it with killMe once the call is over.
  auto *matrix = new types::Double(rows, m);
  // Scilab stores matrices by column, so steps lying one after the other become columns as they
  // are. The cast keeps rows * m from being computed in int.
  std::copy(values, values + static_cast<std::ptrdiff_t>(rows) * m, matrix->get());
  return matrix;
}

}  // namespace

std::vector<int> columns_shape(mvt::Role role, int states, int controls, int m) {
  const mvt::OutputShape shape = mvt::output_shape(role, controls, states);
  // With 3 states, 2 controls and 50 steps, L_u gives {2, 50} and f_u gives {3, 2, 50}; on one
  // step f_u gives {3, 2}.
  if (shape.cols == 1) {
    return {shape.rows, m};
  }
  return m == 1 ? std::vector<int>{shape.rows, shape.cols}
                : std::vector<int>{shape.rows, shape.cols, m};
}

bool fits_shape(const std::vector<int> &dims, const std::vector<int> &shape) {
  // Order still counts: for {2, 50}, {2, 1, 50} fits and {50, 2} does not. A row and a column of
  // 50 both reduce to {50} and so match.
  return without_ones(dims) == without_ones(shape);
}

std::wstring shape_words(const std::vector<int> &dims) {
  std::wstring words = L"a ";
  for (std::size_t i = 0; i < dims.size(); ++i) {
    words += (i == 0 ? L"" : L"-by-") + std::to_wstring(dims[i]);
  }
  return words + (dims.size() > 2 ? L" array" : L" matrix");
}

// dims is written only on success; on false it keeps what the caller had in it.
bool real_array_dims(types::InternalType *value, std::vector<int> &dims) {
  if (value == nullptr || !value->isDouble()) {
    return false;
  }
  auto *array = value->getAs<types::Double>();
  if (array->isComplex() || array->isIdentity()) {
    return false;
  }
  const int *given = array->getDimsArray();
  dims.assign(given, given + array->getDims());
  return true;
}

bool ModelCall::columns(const std::wstring &name, int role, double step,
                        types::InternalType *result, const std::vector<int> &shape, double *out) {
  std::vector<int> dims;
  const bool real = real_array_dims(result, dims);
  // Nothing is copied before this test passes, so out is untouched on failure. A null result, from
  // a function that returned nothing, ends here too.
  if (!real || !fits_shape(dims, shape)) {
    const std::wstring got = real ? shape_words(dims) : std::wstring(L"no real matrix");
    // Reads, for example, "a 3-by-50 matrix: a 2-by-50 matrix expected".
    const std::wstring detail = got + L": " + shape_words(shape) + L" expected";
    number_ = 999;
    fail(name, role, step, FailureKind::size, detail, L"It returned " + detail + L".");
    return false;
  }
  const types::Double *values = result->getAs<types::Double>();
  // Dimensions of 1 change neither the number of values nor their order, so a result that fits
  // holds just the product of shape.
  std::copy(values->get(), values->get() + values->getSize(), out);
  return true;
}

// ---------------------------------------------------------------------------
// The batch calls of a solve.

int ScilabModel::evaluate_steps(mvt::ipm::Role role, const mvt::ipm::Steps &steps, int &failed) {
  const int index = static_cast<int>(role);
  // Derived roles are taken first. Once stopped_ is set, neither batch form runs and the steps go
  // to TrajectoryModel.
  if (vectorized_ && !stopped_ && steps.u != nullptr && derived_.has(index)) {
    // The step indices as doubles; run_derived gets a pointer into k, which must live until it
    // returns.
    const std::vector<double> k(steps.k, steps.k + steps.count);
    return run_derived(index,
                       {states_, controls_, steps.count, steps.u, steps.x, k.data(), steps.out},
                       true, failed);
  }
  // The final costs run on one state, linked routines one step at a time.
  if (!vectorized_ || stopped_ || steps.u == nullptr || found_[index]->routine != nullptr) {
    return TrajectoryModel::evaluate_steps(role, steps, failed);
  }
  return run_columns(*found_[index], index, steps, failed);
}

// Returns 0 on success, 1 when the call failed, 2 when the output has the wrong shape, and
// unlinked_code when the call reports its function as unlinked.
int ScilabModel::run_columns(const ModelTarget &target, int role, const mvt::ipm::Steps &steps,
                             int &failed) {
  const int m = steps.count;
  auto *k = new types::Double(1, m);
  for (int j = 0; j < m; ++j) {
    k->get()[j] = static_cast<double>(steps.k[j]);
  }
  std::vector<types::InternalType *> arguments{columns_of(steps.u, controls_, m),
                                               columns_of(steps.x, states_, m), k};
  // Counted before the parameters are appended: only these first three arguments are built here
  // and freed at the end.
  const std::size_t own = arguments.size();
  const Parameters &parameters = entries_.parameters(static_cast<Role>(role));
  arguments.insert(arguments.end(), parameters.begin(), parameters.end());
  // One step is named as a per-step call names it; a call on several
  // fails as a whole.
  const double step =
      m == 1 ? static_cast<double>(steps.k[0]) : std::numeric_limits<double>::quiet_NaN();
  std::vector<types::InternalType *> results;
  int code = 0;
  // Only the first result is read; columns reports a missing one as a size failure.
  if (!call_.function(target, role, step, arguments, results)) {
    code = call_.kind() == FailureKind::unlinked ? unlinked_code : 1;
  } else if (!call_.columns(target.name, role, step, results.empty() ? nullptr : results[0],
                            columns_shape(static_cast<Role>(role), states_, controls_, m),
                            steps.out)) {
    code = 2;
  }
  // Makes later calls of evaluate_steps leave the batch forms.
  if (code == unlinked_code) {
    stopped_ = true;
  }
  // A batch of one can only have failed at its index 0. With several steps the culprit is unknown,
  // and failed keeps the caller's value.
  if (code != 0 && m == 1) {
    failed = 0;
  }
  // Comes before the loop below because it is handed the arguments, which must still be alive.
  release_results(results, arguments);
  for (std::size_t i = 0; i < own; ++i) {  // the parameters are the entries'
    arguments[i]->killMe();
  }
  return code;
}

}  // namespace mvt_scilab6
