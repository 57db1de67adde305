/*
 * Runs the model functions along a trajectory and turns their results into the objective, the
 * first derivatives and the Hessians, which are forward differences of the gradient of L +
 * lambda^T f. Model evaluations go through call_steps, which counts them and throws
 * EvaluationFailure on an error code or a non-finite result. The Hessians need the derivatives of
 * the same point, the base of their differences. While the sparsity is unchosen, hessians decides
 * whether unknowns are moved one by one or in groups; a later mismatch with the sampled pattern
 * ends the grouping. The batched calls read states_ and steps_, which pass_states fills.
 */
#include "evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

#include "dense.h"

namespace mvt::ipm {

namespace {

// The forward-difference increment of a variable of value v.
double increment(double v) {
  // The square root of the machine epsilon balances truncation against rounding in a one-sided
  // difference. The increment is about 1.5e-8 for |v| up to 1, so it does not vanish at v = 0, and
  // about 1.5e-5 at v = 1000.
  return std::sqrt(std::numeric_limits<double>::epsilon()) * std::fmax(1.0, std::fabs(v));
}

// Whether a colouring of m columns needs at most half the directions of
// dense differences.
bool saves(const Colouring &colouring, int m) {
  return 2 * static_cast<int>(colouring.groups.size()) <= m;
}

// The pattern of the first derivatives of a pass.
void add_pass(StagePattern &pattern, const Derivatives &d, int n, int c, int t) {
  for (int k = 0; k < t; ++k) {
    pattern.add_step(d.l_u.data() + offset(k, c), d.f_u.data() + offset(k, n * c),
                     k > 0 ? d.l_x.data() + offset(k, n) : nullptr,
                     k > 0 ? d.f_x.data() + offset(k, n * n) : nullptr);
  }
}

// Uniform numbers in [0, 1) from a fixed seed (splitmix64), the same on
// every platform: the sample points, and so the pattern, do not vary
// between runs.
class Sequence {
 public:
  double next() {
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    z ^= z >> 31U;
    // Keeps the top 53 bits, as many as a double's significand holds, so the conversion is exact
    // and the result stays below 1.
    return static_cast<double>(z >> 11U) * 0x1.0p-53;
  }

 private:
  std::uint64_t state_ = 0x6d69727661737400ULL;
};

}  // namespace

Evaluator::Evaluator(TrajectoryModel &model, const Layout &layout, const std::vector<double> &x0)
    : model_(model), layout_(layout), x0_(x0) {}

const double *Evaluator::state(const double *v, int k) const {
  // The states in v begin with x_1, so x_0 has to come from x0_.
  return k == 0 ? x0_.data() : v + layout_.x(k);
}

// Gathers x_0 .. x_{T-1}, the states the steps start from, into one N x T array; x_T is left out,
// as only the final cost takes it. It also sets steps_ to 0 .. T-1, which moved_gradients and
// sample read, so it must run before their batched calls. The pointer leads to the shared states_,
// which the next call overwrites.
const double *Evaluator::pass_states(const double *v) {
  const int n = layout_.n;
  const int t = layout_.t;
  states_.resize(count(n, t));
  std::copy(x0_.begin(), x0_.end(), states_.begin());
  if (t > 1) {
    std::copy(v + layout_.x(1), v + layout_.x(t), states_.begin() + offset(1, n));
  }
  steps_.resize(index(t));
  for (int k = 0; k < t; ++k) {
    steps_[index(k)] = k;
  }
  return states_.data();
}

void Evaluator::call(Role role, const double *u, const double *x, int k, double *out) {
  call_steps(role, 1, u, x, &k, out);
}

void Evaluator::call_steps(Role role, int count, const double *u, const double *x, const int *k,
                           double *out) {
  // With T = 1 no step has state derivatives and callers arrive with a count of T - 1 = 0; the
  // model is then not called and nothing is counted.
  if (count == 0) {
    return;
  }
  const int size = result_size(role, layout_.n, layout_.c);
  const Steps steps{count, layout_.n, layout_.c, u, x, k, out};
  int failed = -1;
  const int code = model_.evaluate_steps(role, steps, failed);
  // Counted before the code is looked at, so a failed batch enters the counters too.
  ++batches_[static_cast<int>(role)];
  calls_[static_cast<int>(role)] += steps_run(model_, steps, code, failed);
  if (code != 0) {
    // failed is a place in the batch, not a step number: with k = {1, 2, 3} and failed = 1, step 2
    // is reported. A place outside the batch gives step -1.
    const int step = failed >= 0 && failed < count ? k[failed] : -1;
    throw EvaluationFailure{Failure{role, step, code, false}};
  }
  for (std::ptrdiff_t i = 0; i < offset(count, size); ++i) {
    if (!std::isfinite(out[i])) {
      // Each step has size consecutive results, so i / size is the place in the batch: with size
      // 6, entry 13 belongs to k[2]. Code 0 marks a failure found here and not returned by the
      // model; the last field tells NaN from infinity.
      throw EvaluationFailure{Failure{role, k[i / size], 0, std::isnan(out[i])}};
    }
  }
}

// Makes copies, since the differences move entries in place and v has to stay as it is. The arrays
// of perturbed_ are sized but not cleared: moved_gradients writes the columns that are read
// afterwards.
void Evaluator::points_to_move(const double *v, std::vector<double> &controls,
                               std::vector<double> &states) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int t = layout_.t;
  controls.assign(v + layout_.u(0), v + layout_.u(t));
  const double *states_at = pass_states(v);
  states.assign(states_at, states_at + count(n, t));
  Derivatives &d = perturbed_;
  d.l_u.resize(count(c, t));
  d.f_u.resize(count(n * c, t));
  d.l_x.resize(count(n, t));
  d.f_x.resize(count(n * n, t));
}

// The gradients that a difference Hessian differences, at the columns of
// controls (C x T) and states (N x T, x_1..x_T): L_u and f_u on the steps
// from first, L_x and f_x on 1..T-1 (x_0 is given), into d.
void Evaluator::moved_gradients(const std::vector<double> &controls,
                                const std::vector<double> &states, int first, Derivatives &d) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int t = layout_.t;
  // For a state's direction first is 1, and column 0 of d.l_u and d.f_u keeps what an earlier
  // direction left there, so callers read from first on.
  call_steps(Role::L_u, t - first, controls.data() + offset(first, c),
             states.data() + offset(first, n), steps_.data() + first,
             d.l_u.data() + offset(first, c));
  call_steps(Role::f_u, t - first, controls.data() + offset(first, c),
             states.data() + offset(first, n), steps_.data() + first,
             d.f_u.data() + offset(first, n * c));
  call_steps(Role::L_x, t - 1, controls.data() + offset(1, c), states.data() + offset(1, n),
             steps_.data() + 1, d.l_x.data() + offset(1, n));
  call_steps(Role::f_x, t - 1, controls.data() + offset(1, c), states.data() + offset(1, n),
             steps_.data() + 1, d.f_x.data() + offset(1, n * n));
}

void Evaluator::values(const double *v, Values &out) {
  const int n = layout_.n;
  const int t = layout_.t;
  out.next.resize(count(n, t));
  out.running.resize(static_cast<std::size_t>(t));
  const double *x = pass_states(v);
  call_steps(Role::f, t, v + layout_.u(0), x, steps_.data(), out.next.data());
  call_steps(Role::L, t, v + layout_.u(0), x, steps_.data(), out.running.data());
  double sum = 0.0;
  for (int k = 0; k < t; ++k) {
    sum += out.running[static_cast<std::size_t>(k)];
  }
  call(Role::phi, nullptr, state(v, t), t, &out.final_cost);
  // Set last: when a call above throws, objective keeps its earlier value although next and
  // running may already be overwritten.
  out.objective = sum + out.final_cost;
}

void Evaluator::derivatives(const double *v, Derivatives &out) {
  stage_derivatives(v, out);
  out.phi_x.assign(static_cast<std::size_t>(layout_.n), 0.0);
  call(Role::phi_x, nullptr, state(v, layout_.t), layout_.t, out.phi_x.data());
}

void Evaluator::stage_derivatives(const double *v, Derivatives &out) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int t = layout_.t;
  // Zeroed and not only sized, because the calls below start the state derivatives at step 1 and
  // leave column 0 of l_x and f_x unwritten.
  out.l_u.assign(count(c, t), 0.0);
  out.l_x.assign(count(n, t), 0.0);
  out.f_u.assign(count(n * c, t), 0.0);
  out.f_x.assign(count(n * n, t), 0.0);
  const double *x = pass_states(v);
  const double *u = v + layout_.u(0);
  call_steps(Role::L_u, t, u, x, steps_.data(), out.l_u.data());
  call_steps(Role::f_u, t, u, x, steps_.data(), out.f_u.data());
  // The state derivatives of steps 1..T-1.
  call_steps(Role::L_x, t - 1, u + offset(1, c), x + offset(1, n), steps_.data() + 1,
             out.l_x.data() + offset(1, n));
  call_steps(Role::f_x, t - 1, u + offset(1, c), x + offset(1, n), steps_.data() + 1,
             out.f_x.data() + offset(1, n * n));
}

// Computes the gradient of L + lambda^T f at one step, controls first: L_u + f_u^T lambda, then
// L_x + f_x^T lambda. At k = 0 the state part is left untouched, so the caller must not use it.
void Evaluator::stage_gradient(const double *u, const double *x, int k, const double *lambda,
                               double *gradient) {
  const int n = layout_.n;
  const int c = layout_.c;
  work_.resize(count(n, n + c) + count(n + c, 1));
  double *jacobian = work_.data();
  call(Role::L_u, u, x, k, gradient);
  call(Role::f_u, u, x, k, jacobian);
  // beta = 1 adds to the cost gradient that the call of L_u has just written, so that call must
  // come first. The Jacobian's storage is then free for f_x.
  dense::multiply_vector(true, n, c, 1.0, jacobian, lambda, 1.0, gradient);
  if (k > 0) {
    call(Role::L_x, u, x, k, gradient + c);
    call(Role::f_x, u, x, k, jacobian);
    dense::multiply_vector(true, n, n, 1.0, jacobian, lambda, 1.0, gradient + c);
  }
}

// Forms the same sum as stage_gradient without a model call, from derivatives already computed. At
// k = 0 the state entries are zero.
void Evaluator::stage_base(int k, const Derivatives &at, const double *lambda, double *base) const {
  const int n = layout_.n;
  const int c = layout_.c;
  std::fill(base, base + n + c, 0.0);
  for (int i = 0; i < c; ++i) {
    base[i] = at.l_u[static_cast<std::size_t>(offset(k, c) + i)];
  }
  dense::multiply_vector(true, n, c, 1.0, at.f_u.data() + offset(k, n * c), lambda, 1.0, base);
  if (k > 0) {
    for (int i = 0; i < n; ++i) {
      base[c + i] = at.l_x[static_cast<std::size_t>(offset(k, n) + i)];
    }
    dense::multiply_vector(true, n, n, 1.0, at.f_x.data() + offset(k, n * n), lambda, 1.0,
                           base + c);
  }
}

// Moves one unknown at a time and stores the change of the gradient as column j. The derivatives
// in at must belong to v, since the differences are taken against them. At step 0 only the C x C
// block of the controls is filled; the rest stays zero.
void Evaluator::stage_hessian(const double *v, int k, const Derivatives &at, const double *lambda,
                              double *hessian) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int m = n + c;
  const int directions = k > 0 ? m : c;
  // The point's own gradient, from the derivatives already at hand.
  std::vector<double> base(static_cast<std::size_t>(m), 0.0);
  stage_base(k, at, lambda, base.data());
  buffer_.assign(static_cast<std::size_t>(m), 0.0);
  std::vector<double> point(static_cast<std::size_t>(m));
  const double *u = v + layout_.u(k);
  const double *x = state(v, k);
  for (int i = 0; i < c; ++i) {
    point[static_cast<std::size_t>(i)] = u[i];
  }
  for (int i = 0; i < n; ++i) {
    point[static_cast<std::size_t>(c) + static_cast<std::size_t>(i)] = x[i];
  }
  for (int i = 0; i < m * m; ++i) {
    hessian[i] = 0.0;
  }
  for (int j = 0; j < directions; ++j) {
    const double original = point[static_cast<std::size_t>(j)];
    const double h = increment(original);
    point[static_cast<std::size_t>(j)] = original + h;
    // Dividing by the increment the addition really made, and not by h, keeps the rounding of
    // original + h out of the quotient.
    const double step = point[static_cast<std::size_t>(j)] - original;  // exactly representable
    stage_gradient(point.data(), point.data() + c, k, lambda, buffer_.data());
    point[static_cast<std::size_t>(j)] = original;
    for (int i = 0; i < directions; ++i) {
      hessian[i + offset(j, m)] =
          (buffer_[static_cast<std::size_t>(i)] - base[static_cast<std::size_t>(i)]) / step;
    }
  }
  // Entries (i, j) and (j, i) come from two different moves and agree only up to the error of the
  // differences; their mean makes the block symmetric.
  dense::symmetrise(hessian, m);
}

// The gradients of every step at the point (stage_base, column k for step
// k, m = N + C rows), and the step Hessians cleared for their differences.
std::vector<double> Evaluator::stage_bases(const Derivatives &at, const double *lambda,
                                           const std::vector<double *> &hessians) const {
  const int n = layout_.n;
  const int t = layout_.t;
  const int m = n + layout_.c;
  std::vector<double> base(count(m, t));
  for (int k = 0; k < t; ++k) {
    stage_base(k, at, lambda + offset(k, n), base.data() + offset(k, m));
    // All m * m entries are cleared, because the differences write only those they reach: no state
    // rows or columns at step 0, and with groups only the owned rows.
    std::fill(hessians[index(k)], hessians[index(k)] + offset(m, m), 0.0);
  }
  return base;
}

// Computes what stage_hessian does, but moves the same unknown at all steps at once, which works
// because a step's gradient depends on its own column only. With C = 2, N = 4 and T = 50 this
// takes 6 directions of four batches, 24 in all; step by step it would take 4 calls at step 0 and
// 24 at each of the 49 others, 1180 together.
void Evaluator::stage_hessians(const double *v, const Derivatives &at, const double *lambda,
                               const std::vector<double *> &hessians) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int t = layout_.t;
  const int m = n + c;
  const std::vector<double> base = stage_bases(at, lambda, hessians);
  // The points of all steps, (u_k, x_k) in column k, perturbed along one
  // direction at a time.
  std::vector<double> controls;
  std::vector<double> states;
  points_to_move(v, controls, states);
  std::vector<double> originals(index(t));
  std::vector<double> steps(index(t));
  std::vector<double> gradient(index(m));
  Derivatives &d = perturbed_;
  for (int j = 0; j < m; ++j) {
    // A control's direction concerns every step, a state's steps 1..T-1.
    const int first = j < c ? 0 : 1;
    const int rows = j < c ? c : n;
    double *entry = j < c ? controls.data() + j : states.data() + (j - c);
    // With T = 1 the only unknown state is x_1, which no step starts from, so the state directions
    // have nothing to move.
    if (first >= t) {
      continue;
    }
    for (int k = first; k < t; ++k) {
      double &value = entry[offset(k, rows)];
      const double original = value;
      originals[index(k)] = original;
      value = original + increment(original);
      steps[index(k)] = value - original;  // exactly representable
    }
    moved_gradients(controls, states, first, d);
    for (int k = first; k < t; ++k) {
      // Put back from the saved value, since subtracting the increment could round to another
      // number, and the next direction must start from the point itself.
      entry[offset(k, rows)] = originals[index(k)];
      const double *lambda_k = lambda + offset(k, n);
      std::copy(d.l_u.begin() + offset(k, c), d.l_u.begin() + offset(k + 1, c), gradient.begin());
      dense::multiply_vector(true, n, c, 1.0, d.f_u.data() + offset(k, n * c), lambda_k, 1.0,
                             gradient.data());
      if (k > 0) {
        std::copy(d.l_x.begin() + offset(k, n), d.l_x.begin() + offset(k + 1, n),
                  gradient.begin() + c);
        dense::multiply_vector(true, n, n, 1.0, d.f_x.data() + offset(k, n * n), lambda_k, 1.0,
                               gradient.data() + c);
      }
      const int directions = k > 0 ? m : c;
      const double *base_k = base.data() + offset(k, m);
      double *hessian = hessians[index(k)];
      for (int i = 0; i < directions; ++i) {
        hessian[i + offset(j, m)] = (gradient[index(i)] - base_k[i]) / steps[index(k)];
      }
    }
  }
  for (int k = 0; k < t; ++k) {
    dense::symmetrise(hessians[index(k)], m);
  }
}

void Evaluator::final_hessian(const double *v, const Derivatives &at, double *hessian) {
  const int n = layout_.n;
  const int t = layout_.t;
  // x_T enters phi alone, so N calls of phi_x give its N x N block. Their base, at.phi_x, is set
  // by derivatives but not by stage_derivatives.
  std::vector<double> point(state(v, t), state(v, t) + n);
  buffer_.assign(static_cast<std::size_t>(n), 0.0);
  for (int j = 0; j < n; ++j) {
    const double original = point[static_cast<std::size_t>(j)];
    point[static_cast<std::size_t>(j)] = original + increment(original);
    const double step = point[static_cast<std::size_t>(j)] - original;
    call(Role::phi_x, nullptr, point.data(), t, buffer_.data());
    point[static_cast<std::size_t>(j)] = original;
    for (int i = 0; i < n; ++i) {
      hessian[i + offset(j, n)] =
          (buffer_[static_cast<std::size_t>(i)] - at.phi_x[static_cast<std::size_t>(i)]) / step;
    }
  }
  dense::symmetrise(hessian, n);
}

int Evaluator::hessian_directions() const {
  return sparsity_ == Sparsity::grouped ? static_cast<int>(colouring_.groups.size())
                                        : layout_.n + layout_.c;
}

// Tries the groups first and falls back on single directions within the same call, so a normal
// return leaves complete Hessians either way. When choose_sparsity has just built the pattern, the
// derivatives in at are already part of it and need no check.
void Evaluator::hessians(const double *v, const Derivatives &at, const double *lambda,
                         const std::vector<double *> &hessians) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int t = layout_.t;
  char text[200];
  if (sparsity_ == Sparsity::unchosen) {
    choose_sparsity(v, at);
  } else if (sparsity_ == Sparsity::grouped) {
    // The iterate's derivatives, within the pattern.
    for (int k = 0; k < t; ++k) {
      Role role = Role::L_u;
      // A nonzero derivative outside the pattern means that two unknowns of one group may act on
      // the same row, where a joint move could not tell their effects apart.
      if (pattern_.outside(at.l_u.data() + offset(k, c), at.f_u.data() + offset(k, n * c),
                           k > 0 ? at.l_x.data() + offset(k, n) : nullptr,
                           k > 0 ? at.f_x.data() + offset(k, n * n) : nullptr, role)) {
        std::snprintf(text, sizeof text,
                      "Difference Hessians: %s is nonzero outside the sparsity pattern sampled at "
                      "the first point (step %d): one direction per unknown from here on",
                      role_name(role), k);
        turn_dense(text);
        break;
      }
    }
  }
  if (sparsity_ == Sparsity::grouped) {
    // On false the blocks may hold differences that mix several unknowns; the dense code below
    // clears them and computes them all again. take_group has then set the role and step for the
    // message.
    if (grouped_hessians(v, at, lambda, hessians, vectorized())) {
      return;
    }
    std::snprintf(text, sizeof text,
                  "Difference Hessians: %s changed along unknowns that the sparsity pattern "
                  "sampled at the first point leaves out (step %d): one direction per unknown "
                  "from here on",
                  role_name(unexpected_role_), unexpected_step_);
    turn_dense(text);
  }
  if (vectorized()) {
    stage_hessians(v, at, lambda, hessians);
    return;
  }
  for (int k = 0; k < t; ++k) {
    stage_hessian(v, k, at, lambda + offset(k, n), hessians[index(k)]);
  }
}

// hessians samples only while the sparsity is unchosen, so once this has run it keeps to one
// direction per unknown. The message is dropped when no log_ is set.
void Evaluator::turn_dense(const std::string &why) {
  sparsity_ = Sparsity::dense;
  if (log_) {
    log_(why);
  }
}

// Dense unless the stage is large enough and the colouring saves, first
// with the pattern of the point itself (without L's Hessian, which only
// the samples give): a model that is dense there is not sampled.
void Evaluator::choose_sparsity(const double *v, const Derivatives &at) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int m = n + c;
  // Set first, so that each early return leaves the question settled and later calls do not sample
  // again.
  sparsity_ = Sparsity::dense;
  if (m < grouped_least_size) {
    return;
  }
  pattern_.reset(n, c);
  add_pass(pattern_, at, n, c, layout_.t);
  if (!saves(colour_columns(pattern_.hessian(), m), m) || !sample(v)) {
    return;
  }
  // Coloured anew, as the samples may have added entries that set columns of one earlier group in
  // conflict.
  Colouring colouring = colour_columns(pattern_.hessian(), m);
  if (saves(colouring, m)) {
    colouring_ = std::move(colouring);
    sparsity_ = Sparsity::grouped;
  }
}

// At each sample point, the first derivatives, and the gradient of L
// along each unknown that L depends on (every step perturbed at once, by
// an increment of sample_distance / 10 relative): an entry of L's Hessian
// is in the pattern where that gradient changed.
bool Evaluator::sample(const double *v) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int t = layout_.t;
  const int m = n + c;
  std::vector<double> point(v, v + layout_.size());
  Derivatives d;
  Derivatives moved;
  moved.l_u.resize(count(c, t));
  moved.l_x.resize(count(n, t));
  Sequence sequence;
  // A failure at a sample point only ends the sampling: the host is told,
  // so that its record of the solve's failures keeps none of it.
  struct Probe {
    // The destructor pairs probing(true) with probing(false) on every way out, also when an
    // exception of another type passes the catch. Copying is deleted so that the closing call is
    // made once.
    TrajectoryModel &model;
    explicit Probe(TrajectoryModel &probed) : model(probed) { model.probing(true); }
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;
    ~Probe() { model.probing(false); }
  } probe(model_);
  try {
    for (int s = 0; s < sample_points; ++s) {
      // Each unknown moved by sample_distance max(1, |v|) times a factor
      // of magnitude 1/2 to 1 and random sign.
      for (int i = 0; i < layout_.size(); ++i) {
        const double r = sequence.next();
        // r = 0.2 gives -0.7 and r = 0.8 gives 0.8. The magnitude stays at 1/2 or more, so a
        // sample keeps its distance from the point, where a derivative may be zero by chance.
        const double factor = r < 0.5 ? -(0.5 + r) : r;
        point[index(i)] = v[i] + sample_distance * std::fmax(1.0, std::fabs(v[i])) * factor;
      }
      stage_derivatives(point.data(), d);
      add_pass(pattern_, d, n, c, t);
      std::vector<double> controls(point.begin() + layout_.u(0), point.begin() + layout_.u(t));
      const double *states_at = pass_states(point.data());
      std::vector<double> states(states_at, states_at + count(n, t));
      for (int j = 0; j < m; ++j) {
        const int first = j < c ? 0 : 1;
        // Where L does not depend on unknown j, its gradient cannot change along j, and both
        // batches are saved.
        if (!pattern_.cost_depends(j) || first >= t) {
          continue;
        }
        const int rows = j < c ? c : n;
        double *entry = j < c ? controls.data() + j : states.data() + (j - c);
        for (int k = first; k < t; ++k) {
          double &value = entry[offset(k, rows)];
          value += 0.1 * sample_distance * std::fmax(1.0, std::fabs(value));
        }
        call_steps(Role::L_u, t - first, controls.data() + offset(first, c),
                   states.data() + offset(first, n), steps_.data() + first,
                   moved.l_u.data() + offset(first, c));
        call_steps(Role::L_x, t - 1, controls.data() + offset(1, c), states.data() + offset(1, n),
                   steps_.data() + 1, moved.l_x.data() + offset(1, n));
        for (int k = first; k < t; ++k) {
          // Restored from point, which the move did not touch. A rounding remainder here would
          // shift the next directions and could mark entries that do not exist.
          entry[offset(k, rows)] =
              j < c ? point[index(layout_.u(k) + j)] : point[index(layout_.x(k) + (j - c))];
          for (int i = 0; i < c; ++i) {
            // An exact comparison, without a tolerance: an entry of the gradient that does not
            // depend on unknown j is computed from the same inputs as in d, so any difference
            // counts as dependence.
            if (moved.l_u[index(offset(k, c) + i)] != d.l_u[index(offset(k, c) + i)]) {
              pattern_.add_cost_hessian(i, j);
            }
          }
          for (int i = 0; k > 0 && i < n; ++i) {
            if (moved.l_x[index(offset(k, n) + i)] != d.l_x[index(offset(k, n) + i)]) {
              pattern_.add_cost_hessian(c + i, j);
            }
          }
        }
      }
    }
  } catch (const EvaluationFailure &) {
    return false;
  }
  return true;
}

// Fills the blocks with one gradient difference per group. The columns of a group can move
// together because no row of the pattern depends on two of them, so each row's change belongs to a
// single column. Returns false when a row changed that the pattern says should not; the caller
// must then discard the blocks.
bool Evaluator::grouped_hessians(const double *v, const Derivatives &at, const double *lambda,
                                 const std::vector<double *> &hessians, bool batched) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int t = layout_.t;
  const int m = n + c;
  const std::vector<double> base = stage_bases(at, lambda, hessians);
  // steps[j + m k]: the increment of unknown j at step k.
  std::vector<double> steps(count(m, t));
  bool within = true;
  const auto take = [&](int k, int g, const double *l_u, const double *f_u, const double *l_x,
                        const double *f_x) {
    // take_group stands left of && so that it runs for every group and step even after a mismatch.
    // The role and step kept are therefore those of the last call that found one.
    within = take_group(k, g, l_u, f_u, k > 0 ? l_x : nullptr, k > 0 ? f_x : nullptr, at,
                        lambda + offset(k, n), base.data() + offset(k, m),
                        steps.data() + offset(k, m), hessians[index(k)]) &&
             within;
  };
  const int groups = static_cast<int>(colouring_.groups.size());
  if (batched) {
    // As stage_hessians: every step perturbed at once along the group.
    std::vector<double> controls;
    std::vector<double> states;
    points_to_move(v, controls, states);
    Derivatives &d = perturbed_;
    for (int g = 0; g < groups; ++g) {
      const std::vector<int> &columns = colouring_.groups[index(g)];
      const int first = columns.front() < c ? 0 : 1;  // the columns are in order
      if (first >= t) {
        continue;
      }
      for (const int j : columns) {
        const int rows = j < c ? c : n;
        double *entry = j < c ? controls.data() + j : states.data() + (j - c);
        // In a group that mixes controls and states, step 0 moves only the controls, so the start
        // depends on j and not on first.
        for (int k = j < c ? 0 : 1; k < t; ++k) {
          double &value = entry[offset(k, rows)];
          const double original = value;
          value = original + increment(original);
          steps[index(j + offset(k, m))] = value - original;  // exactly representable
        }
      }
      moved_gradients(controls, states, first, d);
      for (const int j : columns) {
        const int rows = j < c ? c : n;
        double *entry = j < c ? controls.data() + j : states.data() + (j - c);
        for (int k = j < c ? 0 : 1; k < t; ++k) {
          entry[offset(k, rows)] = j < c ? v[layout_.u(k) + j] : v[layout_.x(k) + (j - c)];
        }
      }
      for (int k = first; k < t; ++k) {
        take(k, g, d.l_u.data() + offset(k, c), d.f_u.data() + offset(k, n * c),
             d.l_x.data() + offset(k, n), d.f_x.data() + offset(k, n * n));
      }
    }
  } else {
    // As stage_hessian: one step at a time.
    std::vector<double> point(index(m));
    std::vector<double> l_u(index(c));
    std::vector<double> f_u(count(n, c));
    std::vector<double> l_x(index(n));
    std::vector<double> f_x(count(n, n));
    for (int k = 0; k < t; ++k) {
      const double *u = v + layout_.u(k);
      const double *x = state(v, k);
      std::copy(u, u + c, point.begin());
      std::copy(x, x + n, point.begin() + c);
      for (int g = 0; g < groups; ++g) {
        const std::vector<int> &columns = colouring_.groups[index(g)];
        // At step 0 a group of states alone would move nothing; as the columns ascend, the first
        // one tells. The same order lets the loop below stop at the first state.
        if (k == 0 && columns.front() >= c) {
          continue;
        }
        for (const int j : columns) {
          if (k == 0 && j >= c) {
            break;
          }
          const double original = point[index(j)];
          point[index(j)] = original + increment(original);
          steps[index(j + offset(k, m))] = point[index(j)] - original;  // exactly representable
        }
        call(Role::L_u, point.data(), point.data() + c, k, l_u.data());
        call(Role::f_u, point.data(), point.data() + c, k, f_u.data());
        if (k > 0) {
          call(Role::L_x, point.data(), point.data() + c, k, l_x.data());
          call(Role::f_x, point.data(), point.data() + c, k, f_x.data());
        }
        for (const int j : columns) {
          point[index(j)] = j < c ? u[j] : x[j - c];
        }
        // At step 0 l_x and f_x hold nothing of this step; take passes null in their place.
        take(k, g, l_u.data(), f_u.data(), l_x.data(), f_x.data());
      }
    }
  }
  for (int k = 0; k < t; ++k) {
    dense::symmetrise(hessians[index(k)], m);
  }
  return within;
}

// Row i of the group's difference is column owner(i, g)'s entry (i, owner)
// of the Hessian; a row that no column of the group owns (at step 0, no
// control of the group) depends on none of the unknowns moved, and its
// first derivatives, L's and column i of f's Jacobian, must be those of
// the point.
bool Evaluator::take_group(int k, int g, const double *l_u, const double *f_u, const double *l_x,
                           const double *f_x, const Derivatives &at, const double *lambda,
                           const double *base, const double *steps, double *hessian) {
  const int n = layout_.n;
  const int c = layout_.c;
  const int m = n + c;
  gradient_.resize(index(m));
  double *gradient = gradient_.data();
  std::copy(l_u, l_u + c, gradient);
  dense::multiply_vector(true, n, c, 1.0, f_u, lambda, 1.0, gradient);
  if (k > 0) {
    std::copy(l_x, l_x + n, gradient + c);
    dense::multiply_vector(true, n, n, 1.0, f_x, lambda, 1.0, gradient + c);
  }
  bool within = true;
  const auto unexpected = [&](Role role) {
    if (within) {
      unexpected_role_ = role;
      unexpected_step_ = k;
    }
    within = false;
  };
  const int rows = k > 0 ? m : c;
  for (int i = 0; i < rows; ++i) {
    const int owner = colouring_.row_owner(i, g);
    // At step 0 the owner may be a state, which was not moved there: its increment in steps is
    // still zero, so the row must go to the check below and not to the division.
    if (owner >= 0 && (k > 0 || owner < c)) {
      // With m = 12, group {0, 3} and row 1 owned by column 3, the change is divided by steps[3]
      // and goes to hessian[1 + 3 * 12], entry 37.
      hessian[i + offset(owner, m)] = (gradient[i] - base[i]) / steps[owner];
      continue;
    }
    const bool control = i < c;
    const double *cost = control ? l_u + i : l_x + (i - c);
    const double *cost_at =
        control ? at.l_u.data() + offset(k, c) + i : at.l_x.data() + offset(k, n) + (i - c);
    // The derivatives are compared and not the gradient, in which a zero multiplier would hide a
    // change of f. Equality is exact, as nothing this row depends on should have moved.
    if (*cost != *cost_at) {
      unexpected(control ? Role::L_u : Role::L_x);
    }
    const double *column = control ? f_u + offset(i, n) : f_x + offset(i - c, n);
    const double *column_at = control ? at.f_u.data() + offset(k, n * c) + offset(i, n)
                                      : at.f_x.data() + offset(k, n * n) + offset(i - c, n);
    if (!std::equal(column, column + n, column_at)) {
      unexpected(control ? Role::f_u : Role::f_x);
    }
  }
  return within;
}

}  // namespace mvt::ipm
