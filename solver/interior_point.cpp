// The driver of the method: the first point, then per iteration the
// barrier update, the Newton step, the filter line search (or the
// restoration phase when it fails) and the stop test, as Waechter and
// Biegler 2006 lay out their algorithm.  The parts are in
// their own files: iterate.h (the unknowns, the iterate and what derives
// from it), barrier_update.h, newton_step.h, line_search.h, termination.h,
// restoration.h (the elastic problem), iteration_log.h and
// hessian_choice.h (which second derivatives a Newton step takes).
#include "interior_point.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "barrier_update.h"
#include "evaluation.h"
#include "hessian_choice.h"
#include "iterate.h"
#include "iteration_log.h"
#include "line_search.h"
#include "newton_step.h"
#include "restoration.h"
#include "stage_bfgs.h"
#include "termination.h"

namespace mvt::ipm {

namespace {

constexpr const char *line_search_failure = "the line search found no acceptable step";

// Why the restoration phase failed, in one clause after the line search
// of the original problem found no acceptable step.
std::string restoration_failure(const std::string &reason) {
  if (reason == line_search_failure) {
    return "the line search, and then that of the restoration phase, found no acceptable step";
  }
  return "the restoration phase failed: " + reason;
}

class Solver {
 public:
  Solver(TrajectoryModel &model, const Problem &problem, const Options &options)
      : model_(model),
        space_(unknowns_of(problem, options.fixed_regularisation)),
        options_(options),
        evaluator_(model, space_.layout, problem.initial_state),
        test_(space_, options_, false),
        search_(space_, evaluator_, sweeps_) {
    start_mode();
  }
  // The restoration phase of another solve, started from the trajectory
  // states, numbering its iterations after `iteration` and ending early
  // when early_stop (on its primal vector) says so.
  Solver(TrajectoryModel &model, const Problem &problem, const Options &options,
         std::vector<double> states, int iteration,
         std::function<bool(const std::vector<double> &)> early_stop)
      : model_(model),
        space_(unknowns_of(problem, options.fixed_regularisation)),
        options_(options),
        evaluator_(model, space_.layout, problem.initial_state),
        test_(space_, options_, true),
        search_(space_, evaluator_, sweeps_),
        restoration_(true),
        start_states_(std::move(states)),
        early_stop_(std::move(early_stop)),
        iteration_(iteration) {
    start_mode();
  }

  Result run();

  const Iterate &iterate() const { return it_; }
  bool stopped_early() const { return stopped_early_; }
  const std::string &reason() const { return reason_; }

 private:
  void start();
  void start_mode();
  // One iteration from the iterate: false with the status when the solve
  // ends there.
  bool iterate_once(Status &status);
  // The values and first derivatives at the iterate's point, timed into
  // costs when given.
  void evaluate_point(HessianCosts *costs = nullptr);
  // The Newton system at the iterate assembled with the second
  // derivatives of the mode and factorised (under automatic, the mode
  // chosen first); false when no regularisation made it usable.
  bool factorise_step();
  // Whether the BFGS updates may still hand over to differences.
  bool switchable() const {
    return run_mode_ == HessianMode::bfgs_then_differences && mode_ == HessianMode::stage_bfgs;
  }
  void use_differences(const std::string &why);
  // The errors' parts at the iterate, once per iterate.
  void measure() { measured_ = test_.measure(it_); }
  bool restore();
  double restored_violation(const RestorationModel &elastic, const std::vector<double> &w);
  void record(double step, int trials);
  void finish(Result &result);
  bool monitor_stops() const;
  bool stall_stops(double step);

  TrajectoryModel &model_;
  Unknowns space_;
  Options options_;
  Evaluator evaluator_;
  StopTest test_;
  Sweeps sweeps_;
  LineSearch search_;
  bool restoration_ = false;
  std::vector<double> start_states_;
  std::function<bool(const std::vector<double> &)> early_stop_;
  int iteration_ = 0;

  Iterate it_;
  Measured measured_;
  double mu_ = 0.1;
  Filter filter_;
  NewtonStep newton_;
  Direction direction_;
  StageBfgs bfgs_;
  // The second derivatives of the next Newton step (differences or
  // stage_bfgs), those of the solve (Result::hessian), whether automatic
  // has yet to choose, what it measured, the watch of the BFGS updates
  // under bfgs_then_differences, why they stalled ("" while they make
  // progress) and the first iteration made with differences after them.
  HessianMode mode_ = HessianMode::differences;
  HessianMode run_mode_ = HessianMode::differences;
  bool choosing_ = false;
  HessianCosts costs_;
  BfgsWatch bfgs_watch_;
  std::string bfgs_stalled_;
  int hessian_switch_ = 0;
  StallWatch stall_watch_;
  bool stopped_early_ = false;
  bool infeasible_ = false;
  std::vector<Iteration> history_;
  std::array<long long, role_count> extra_calls_{};    // those of a restoration phase
  std::array<long long, role_count> extra_batches_{};  // its calls of evaluate_steps
  std::string reason_;
  int stall_iteration_ = 0;
  bool stopped_at_stall_ = false;
};

void Solver::evaluate_point(HessianCosts *costs) {
  Stopwatch clock;
  ++sweeps_.values;
  evaluator_.values(it_.v.data(), it_.values);
  const double values = clock.lap();
  ++sweeps_.derivatives;
  evaluator_.derivatives(it_.v.data(), it_.derivatives);
  if (costs != nullptr) {
    costs->values = values;
    costs->derivatives = clock.lap();
  }
}

// The mode of the first Newton step: automatic factorises it with the
// BFGS mode's blocks (the first identities) while it measures, and
// chooses then.
void Solver::start_mode() {
  run_mode_ = options_.hessian;
  mode_ = options_.hessian == HessianMode::differences ? HessianMode::differences
                                                       : HessianMode::stage_bfgs;
  choosing_ = options_.hessian == HessianMode::automatic;
  costs_.directions = space_.problem.n + space_.problem.c;
}

bool Solver::factorise_step() {
  if (!bfgs_stalled_.empty() && switchable()) {
    use_differences(bfgs_stalled_);
  }
  if (choosing_) {
    choosing_ = false;
    Stopwatch clock;
    newton_.assemble(space_, it_, mu_, HessianMode::stage_bfgs, evaluator_, bfgs_,
                     sweeps_.hessians);
    const bool factorised = newton_.factorise();
    costs_.factorisation = clock.seconds();
    run_mode_ = choose_hessian(costs_);
    if (run_mode_ == HessianMode::differences) {
      mode_ = HessianMode::differences;
    } else if (factorised) {
      return true;
    }
  }
  newton_.assemble(space_, it_, mu_, mode_, evaluator_, bfgs_, sweeps_.hessians);
  if (newton_.factorise()) {
    return true;
  }
  if (!switchable()) {
    return false;
  }
  use_differences("no regularisation made their Newton system usable");
  newton_.assemble(space_, it_, mu_, mode_, evaluator_, bfgs_, sweeps_.hessians);
  return newton_.factorise();
}

// Differences from the iterate on, the iterations numbered on.
void Solver::use_differences(const std::string &why) {
  mode_ = HessianMode::differences;
  hessian_switch_ = iteration_ + 1;
  if (options_.log && !restoration_) {
    options_.log("BFGS updates: " + why + "; difference Hessians from iteration " +
                 std::to_string(hessian_switch_) + " on.");
  }
}

void Solver::start() {
  mu_ = options_.mu_init;
  const std::vector<double> *states = nullptr;
  if (restoration_) {
    states = &start_states_;
  } else if (!space_.problem.initial_states.empty()) {
    states = &space_.problem.initial_states;
  }
  evaluator_.set_log(options_.log);
  first_point(space_, evaluator_, states, it_);
  bfgs_.reset(space_.problem.n, space_.problem.c, space_.problem.t);
  evaluate_point(choosing_ ? &costs_ : nullptr);
  estimate_costates(space_, it_);
  test_.set_first_objective(it_.values.objective);
  measure();
  filter_.start(theta(space_, it_.v, residual(space_, it_.v, it_.values)));
  if (options_.log && !restoration_) {
    log_header(options_);
  }
  if (!restoration_) {
    record(0.0, 0);
  }
}

bool Solver::iterate_once(Status &status) {
  status = test_.status(it_, measured_, iteration_);
  if (status == Status::converged) {
    return false;
  }
  if (early_stop_ && early_stop_(it_.v)) {
    stopped_early_ = true;
    status = Status::converged;
    return false;
  }
  if (status != Status::running) {
    return false;
  }
  if (update_barrier(measured_, it_, options_, mu_)) {
    filter_.clear();
  }
  const char *const singular =
      "no regularisation made the Newton system's reduced Hessian positive definite";
  if (!factorise_step()) {
    reason_ = singular;
    status = test_.stalled(it_, measured_, infeasible_);
    return false;
  }
  newton_.directions(space_, it_, mu_, direction_);
  Trial accepted;
  bool found = search_.search(it_, mu_, newton_, filter_, direction_, accepted);
  if (!found && switchable()) {
    // Along the step of the BFGS blocks: again along that of differences.
    use_differences("the line search found no acceptable step");
    if (!factorise_step()) {
      reason_ = singular;
      status = test_.stalled(it_, measured_, infeasible_);
      return false;
    }
    newton_.directions(space_, it_, mu_, direction_);
    found = search_.search(it_, mu_, newton_, filter_, direction_, accepted);
  }
  if (!found) {
    if (!restore()) {
      if (reason_.empty()) {
        reason_ = line_search_failure;
      }
      status = test_.stalled(it_, measured_, infeasible_);
      return false;
    }
    filter_.restart(theta(space_, it_.v, residual(space_, it_.v, it_.values)));
    ++iteration_;
    record(0.0, search_.trials());
    if (stall_stops(0.0)) {
      status = Status::failed;
      return false;
    }
    return true;
  }
  const double step = accepted.alpha;
  const bool bfgs = mode_ == HessianMode::stage_bfgs;
  const std::vector<double> v_old = bfgs ? it_.v : std::vector<double>();
  const Derivatives old = bfgs ? it_.derivatives : Derivatives();
  step_to(space_, it_, direction_, std::move(accepted), mu_);
  ++sweeps_.derivatives;
  evaluator_.derivatives(it_.v.data(), it_.derivatives);
  if (bfgs) {
    update_stage_bfgs(bfgs_, space_, it_, v_old, old);
  }
  measure();
  ++iteration_;
  record(step, search_.trials());
  if (switchable()) {
    bfgs_stalled_ = bfgs_watch_.stalls(history_.back());
  }
  if (stall_stops(step)) {
    status = Status::failed;
    return false;
  }
  if (!restoration_ && monitor_stops() &&
      test_.status(it_, measured_, iteration_) == Status::running) {
    status = Status::stopped;
    return false;
  }
  return true;
}

Result Solver::run() {
  Result result;
  Status status = Status::iteration_limit;
  try {
    start();
    while (iterate_once(status)) {
    }
    // A first-order point, tested for a positive definite reduced Hessian
    // where the last factorisation does not vouch for it.
    if (!restoration_ && (status == Status::converged || status == Status::precision_limit) &&
        (!newton_.factorised() || newton_.regularisation() > 0.0)) {
      newton_.assemble(space_, it_, mu_, HessianMode::differences, evaluator_, bfgs_,
                       sweeps_.hessians);
      result.indefinite = newton_.indefinite();
    }
  } catch (const EvaluationFailure &failure) {
    status = Status::failed;
    result.has_failure = true;
    result.failure = failure.failure;
    reason_ = describe_failure(failure.failure);
  }
  result.status = status;
  finish(result);
  return result;
}

// IPOPT's restoration phase (Waechter and Biegler 2006, its feasibility
// restoration): the nearest point (in a weighted distance) at which the
// dynamics hold, by the same method on a problem whose controls carry
// elastic variables p, n >= 0 in x_{k+1} = f - p + n.  It ends as soon as
// the original problem's filter accepts its point with theta reduced;
// false when it converges elsewhere (a local infeasibility) or fails.
bool Solver::restore() {
  if (restoration_) {
    return false;
  }
  const Problem &problem = space_.problem;
  const std::vector<double> r = residual(space_, it_.v, it_.values);
  const double theta_start = theta(space_, it_.v, r);
  const double phi_start = barrier(space_, it_.v, it_.values, mu_);
  RestorationModel elastic(model_, problem, it_.v, mu_);
  std::vector<double> states(count(problem.n, problem.t + 1));
  space_.layout.gather(it_.v.data(), problem.initial_state.data(), nullptr, states.data());
  Options inner = options_;
  inner.hessian = mode_;
  inner.mu_init = std::fmax(mu_, largest_magnitude(r));
  inner.log = nullptr;
  inner.stall = nullptr;
  std::vector<double> candidate(index(space_.size));
  Values candidate_values;
  auto ends = [&](const std::vector<double> &w) {
    elastic.original_point(w, candidate);
    try {
      ++sweeps_.values;
      evaluator_.values(candidate.data(), candidate_values);
    } catch (const EvaluationFailure &) {
      return false;
    }
    return filter_.ends_restoration(
        theta(space_, candidate, residual(space_, candidate, candidate_values)),
        barrier(space_, candidate, candidate_values, mu_), theta_start, phi_start);
  };
  Solver phase(elastic, elastic.problem(r), inner, std::move(states), iteration_, ends);
  const Result inner_result = phase.run();
  for (int role = 0; role < role_count; ++role) {
    extra_calls_[index(role)] += elastic.calls()[index(role)];
    extra_batches_[index(role)] += elastic.batches()[index(role)];
  }
  sweeps_.values += inner_result.value_sweeps;
  sweeps_.derivatives += inner_result.derivative_sweeps;
  sweeps_.hessians += inner_result.hessian_sweeps;
  for (const Iteration &row : inner_result.history) {
    if (row.iteration > iteration_) {
      history_.push_back(row);
    }
  }
  iteration_ = std::max(iteration_, inner_result.iterations);
  if (inner_result.has_failure) {
    throw EvaluationFailure{inner_result.failure};
  }
  if (inner_result.has_rejected) {
    sweeps_.has_rejected = true;  // the phase calls the model's f and its Jacobians in their roles
    sweeps_.rejected = inner_result.rejected;
  }
  if (!phase.stopped_early()) {
    // Converged, the restoration problem's optimum leaves the dynamics
    // violated: no nearby point meets them together with the bounds.  At
    // a point that meets them (a restoration started where the dynamics
    // already hold to the rounding), nothing is infeasible: the filter
    // only accepts no point near this one.
    const bool settled =
        inner_result.status == Status::converged || inner_result.status == Status::precision_limit;
    infeasible_ = settled && restored_violation(elastic, phase.iterate().v) >
                                 std::fmax(options_.tol, rounding_level(space_, phase.iterate().v));
    if (infeasible_) {
      reason_ =
          "the restoration phase converged to a point where the dynamics and the bounds "
          "cannot be met together";
    } else if (settled) {
      reason_ =
          "the line search found no acceptable step, and the restoration phase converged "
          "to a point that meets the dynamics and the bounds but that the filter does not "
          "accept";
    } else {
      reason_ = restoration_failure(phase.reason().empty() ? inner_result.message : phase.reason());
    }
    return false;
  }
  // Back to the original problem at the restoration's point, with its
  // bound multipliers and new costates.
  elastic.original_point(phase.iterate().v, it_.v);
  elastic.original_multipliers(phase.iterate().z_lower, it_.z_lower);
  elastic.original_multipliers(phase.iterate().z_upper, it_.z_upper);
  elastic.original_multipliers(phase.iterate().y_fixed, it_.y_fixed);
  for (std::size_t i = 0; i < index(space_.size); ++i) {
    if (!space_.has_lower(i)) {
      it_.z_lower[i] = 0.0;
    }
    if (!space_.has_upper(i)) {
      it_.z_upper[i] = 0.0;
    }
  }
  evaluate_point();
  estimate_costates(space_, it_);
  measure();
  if (mode_ == HessianMode::stage_bfgs) {
    bfgs_.reset(problem.n, problem.c, problem.t);
  }
  return true;
}

// The largest violation of the original problem at the restoration
// phase's point w (infinite when its values are not numbers).
double Solver::restored_violation(const RestorationModel &elastic, const std::vector<double> &w) {
  std::vector<double> point(index(space_.size));
  elastic.original_point(w, point);
  Values values;
  try {
    ++sweeps_.values;
    evaluator_.values(point.data(), values);
  } catch (const EvaluationFailure &) {
    return std::numeric_limits<double>::infinity();
  }
  return primal_violation(space_, point, values);
}

void Solver::record(double step, int trials) {
  const Errors &e = measured_.final_errors();
  Iteration row;
  row.iteration = iteration_;
  row.objective = it_.values.objective;
  row.primal = e.primal;
  row.dual = e.dual;
  row.mu = mu_;
  row.step = step;
  row.regularisation = newton_.regularisation();
  row.trials = trials;
  row.restoration = restoration_;
  history_.push_back(row);
  if (options_.log) {
    log_line(options_, row);
  }
}

void Solver::finish(Result &result) {
  result.message = result_message(result, options_, iteration_, reason_, it_);
  result.has_rejected = sweeps_.has_rejected;
  result.rejected = sweeps_.rejected;
  result.stall_iteration = stall_iteration_;
  result.stopped_at_stall = stopped_at_stall_;
  // Automatic that ended before its first Newton step chooses on what
  // it measured.
  result.hessian = choosing_ ? choose_hessian(costs_) : run_mode_;
  result.hessian_switch = hessian_switch_;
  result.hessian_costs = costs_;
  result.iterations = iteration_;
  result.history = history_;
  result.value_sweeps = sweeps_.values;
  result.derivative_sweeps = sweeps_.derivatives;
  result.hessian_sweeps = sweeps_.hessians;
  for (int role = 0; role < role_count; ++role) {
    result.calls[index(role)] = evaluator_.calls()[index(role)] + extra_calls_[index(role)];
    result.batches[index(role)] = evaluator_.batches()[index(role)] + extra_batches_[index(role)];
  }
  fill_point(space_, it_, result);
  if (it_.v.size() == index(space_.size) && !result.has_failure) {
    result.objective = it_.values.objective;
    const Errors e = test_.final_errors(it_);
    result.primal = e.primal;
    result.dual = e.dual;
    result.complementarity = e.complementarity;
    result.gap = e.gap;
  }
}

bool Solver::monitor_stops() const {
  if (!options_.monitor) {
    return false;
  }
  const Problem &p = space_.problem;
  std::vector<double> u(count(p.c, p.t), 0.0);
  std::vector<double> x(count(p.n, p.t + 1), 0.0);
  space_.layout.gather(it_.v.data(), p.initial_state.data(), u.data(), x.data());
  Iteration row = history_.back();
  row.status = test_.status(it_, measured_, iteration_);
  return options_.monitor(row, u, x);
}

// Whether Options::stall, called at the first stall after the iteration
// that made the primal step `step`, ends the solve.
bool Solver::stall_stops(double step) {
  if (restoration_) {
    return false;
  }
  const bool stalls = stall_watch_.stalls(history_.back(), step);
  if (!options_.stall || stall_iteration_ > 0 ||
      test_.status(it_, measured_, iteration_) != Status::running || !stalls) {
    return false;
  }
  stall_iteration_ = iteration_;
  const Problem &p = space_.problem;
  std::vector<double> u(count(p.c, p.t), 0.0);
  std::vector<double> x(count(p.n, p.t + 1), 0.0);
  space_.layout.gather(it_.v.data(), p.initial_state.data(), u.data(), x.data());
  stopped_at_stall_ = options_.stall(u, x);
  if (stopped_at_stall_) {
    reason_ = "the test of the model where the iterations stalled stopped the solve";
  }
  return stopped_at_stall_;
}

}  // namespace

Result solve(TrajectoryModel &model, const Problem &problem, const Options &options) {
  Solver solver(model, problem, options);
  Result result = solver.run();
  // Logged here rather than in run, so a restoration phase, which calls run directly, adds no
  // closing line.
  if (options.log) {
    options.log(result.message);
  }
  return result;
}

}  // namespace mvt::ipm
