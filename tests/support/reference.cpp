/*
 * Computes the expected results for a ProblemData, reaching the model only through ModelValues.
 * simulate comes first, and the trajectory it returns, n values for each of t + 1 steps, feeds the
 * cost, the gradient and the scaled bounds. The grouping of floating-point operations and the
 * order of model calls are part of the result: rearranging an expression that looks equivalent can
 * change the last bits.
 */
#include "reference.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace mvt::test {

namespace {

// Positive terms are added, and any term of a NaN state (which makes it NaN).
bool adds(double term, double state) { return term > 0 || std::isnan(state); }

// (g + c d / alpha) for an active d, (g - c e / alpha) for an active e.
void add_penalty_gradient(const ProblemData &pb, std::vector<double> &g,
                          const std::vector<double> &x, int k) {
  for (int i = 0; i < pb.n; ++i) {
    const PenaltyTerms q = penalty_terms(pb, x, k, i);
    if (adds(q.d, x[i])) {
      // d rises with x at the rate 1/alpha, so (c/2) d^2 has the derivative c d / alpha; e falls
      // at that rate, hence the minus below. With penalty 10, d = 0.2 and alpha = 2, this adds 1.
      g[i] = g[i] + (pb.penalty * q.d) / pb.alpha[i];
    }
    if (adds(q.e, x[i])) {
      g[i] = g[i] - (pb.penalty * q.e) / pb.alpha[i];
    }
  }
}

// out[i] = (out[i] + sum_j m[N*i + j] v[j]) + add[i], the sum in order.
void add_transposed_product(double *out, const std::vector<double> &m, const double *v,
                            const std::vector<double> &add, int n, int count) {
  for (int i = 0; i < count; ++i) {
    // Starts from what out already holds, which gradient has set to zero. Row i of the transpose
    // is column i of m: with n = 2, out[1] uses m[2] and m[3].
    double sum = out[i];
    for (int j = 0; j < n; ++j) {
      sum = sum + m[static_cast<std::size_t>(n) * i + j] * v[j];
    }
    out[i] = sum + add[i];
  }
}

}  // namespace

std::vector<double> ProblemData::control(int k) const {
  // Each step takes c consecutive values: with c = 2, step 3 starts at element 6. k must lie in 0
  // to t - 1.
  const double *from = cmdt + static_cast<std::ptrdiff_t>(c) * k;
  return std::vector<double>(from, from + c);
}

std::vector<double> column_of(const std::vector<double> &array, int rows, int k) {
  const auto from = array.begin() + static_cast<std::ptrdiff_t>(rows) * k;
  return std::vector<double>(from, from + rows);
}

PenaltyTerms penalty_terms(const ProblemData &pb, const std::vector<double> &x, int k, int i) {
  const std::size_t at = static_cast<std::size_t>(pb.n) * k + i;
  // The bounds change with the step, while alpha and p are the same for all steps. penalty and
  // alpha are divisors, so they must not be zero.
  return PenaltyTerms{(x[i] - pb.etatsup[at]) / pb.alpha[i] + pb.p[i] / pb.penalty,
                      (pb.etatinf[at] - x[i]) / pb.alpha[i] + pb.p[pb.n + i] / pb.penalty};
}

double penalised(const ProblemData &pb, double cost, const std::vector<double> &x, int k) {
  for (int i = 0; i < pb.n; ++i) {
    const PenaltyTerms q = penalty_terms(pb, x, k, i);
    if (adds(q.d, x[i])) {
      // With x = 3, an upper bound of 2, alpha = 2 and a zero multiplier, d is 0.5 and the cost
      // grows by penalty / 8.
      cost = cost + (pb.penalty / 2) * (q.d * q.d);
    }
    if (adds(q.e, x[i])) {
      cost = cost + (pb.penalty / 2) * (q.e * q.e);
    }
  }
  return cost;
}

std::vector<double> simulate(const ProblemData &pb, const ModelValues &model) {
  const int n = pb.n;
  std::vector<double> etat(static_cast<std::size_t>(n) * (pb.t + 1));
  // Column 0 is given, so the loop fills columns 1 to t, each from the one before. The model must
  // return no more than n values, or the copy would run past its column.
  std::copy(pb.init_etat, pb.init_etat + n, etat.begin());
  for (int k = 0; k < pb.t; ++k) {
    const std::vector<double> u = pb.control(k);
    const std::vector<double> next = model(Role::f, &u, column_of(etat, n, k), k, n);
    std::copy(next.begin(), next.end(), etat.begin() + static_cast<std::ptrdiff_t>(n) * (k + 1));
  }
  return etat;
}

double penalised_cost(const ProblemData &pb, const std::vector<double> &etat,
                      const ModelValues &model) {
  double fi = 0.0;
  for (int k = 0; k < pb.t; ++k) {
    const std::vector<double> u = pb.control(k);
    const std::vector<double> x = column_of(etat, pb.n, k);
    fi = fi + penalised(pb, model(Role::L, &u, x, k, 1)[0], x, k);
  }
  const std::vector<double> x_t = column_of(etat, pb.n, pb.t);
  // The last step has no control, so phi gets a null u, but its state is still penalised against
  // the bounds in column t.
  return fi + penalised(pb, model(Role::phi, nullptr, x_t, pb.t, 1)[0], x_t, pb.t);
}

std::vector<double> gradient(const ProblemData &pb, const std::vector<double> &etat,
                             const ModelValues &model) {
  const int n = pb.n;
  const int c = pb.c;
  const int t = pb.t;
  const std::vector<double> x_t = column_of(etat, n, t);
  // One column per step, zeroed because add_transposed_product accumulates into it. Column 0 is
  // never filled or read, since the gradient of step k uses lambda_{k+1}.
  std::vector<double> lambda(etat.size(), 0.0);
  std::vector<double> final_gradient = model(Role::phi_x, nullptr, x_t, t, n);
  add_penalty_gradient(pb, final_gradient, x_t, t);
  std::copy(final_gradient.begin(), final_gradient.end(),
            lambda.begin() + static_cast<std::ptrdiff_t>(n) * t);
  // Runs backward because each column needs the one after it. With t = 1 the loop does nothing,
  // and the final gradient alone feeds grd.
  for (int k = t - 1; k >= 1; --k) {
    const std::vector<double> u = pb.control(k);
    const std::vector<double> x = column_of(etat, n, k);
    std::vector<double> l = model(Role::L_x, &u, x, k, n);
    add_penalty_gradient(pb, l, x, k);
    const std::vector<double> a = model(Role::f_x, &u, x, k, static_cast<long long>(n) * n);
    add_transposed_product(lambda.data() + static_cast<std::ptrdiff_t>(n) * k, a,
                           lambda.data() + static_cast<std::ptrdiff_t>(n) * (k + 1), l, n, n);
  }

  std::vector<double> grd(static_cast<std::size_t>(c) * t, 0.0);
  // A separate forward pass: it includes step 0, which the loop above leaves out, and merging the
  // two would change the order of the model calls.
  for (int k = 0; k < t; ++k) {
    const std::vector<double> u = pb.control(k);
    const std::vector<double> x = column_of(etat, n, k);
    const std::vector<double> b = model(Role::f_u, &u, x, k, static_cast<long long>(n) * c);
    const std::vector<double> g = model(Role::L_u, &u, x, k, c);
    add_transposed_product(grd.data() + static_cast<std::ptrdiff_t>(c) * k, b,
                           lambda.data() + static_cast<std::ptrdiff_t>(n) * (k + 1), g, n, c);
  }
  return grd;
}

std::vector<double> scaled_bound_values(const ProblemData &pb, const std::vector<double> &etat) {
  const int n = pb.n;
  std::vector<double> th(2 * etat.size());
  for (int k = 0; k <= pb.t; ++k) {
    for (int i = 0; i < n; ++i) {
      const std::size_t at = static_cast<std::size_t>(n) * k + i;
      // Each step has a block of 2n values: with n = 2, step 1 starts at 4, its upper-bound values
      // at 4 and 5 and its lower-bound ones at 6 and 7. Unlike penalty_terms, no multiplier shift
      // is added.
      const std::size_t block = 2 * static_cast<std::size_t>(n) * k;
      th[block + i] = (etat[at] - pb.etatsup[at]) / pb.alpha[i];
      th[block + n + i] = (pb.etatinf[at] - etat[at]) / pb.alpha[i];
    }
  }
  return th;
}

}  // namespace mvt::test
