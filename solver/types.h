// The types that the interior-point solver shares with its hosts and that
// its parts share among themselves: the problem, the options, the
// statuses, the history and the result.  Every part of the solver includes
// this file; it includes only the model's interface.
#ifndef MVT_IPM_TYPES_H
#define MVT_IPM_TYPES_H

#include <array>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "trajectory_model.h"

namespace mvt::ipm {

// Arrays are column-major: controls C x T (column k for step k), states
// and state bounds N x (T+1) (column k for step k; column 0 of the bounds,
// the initial state's, is not read by the solver).
struct Problem {
  int n = 0;                             // N, states
  int c = 0;                             // C, controls
  int t = 0;                             // T, steps
  std::vector<double> initial_state;     // N
  std::vector<double> state_lower;       // N x (T+1)
  std::vector<double> state_upper;       // N x (T+1)
  std::vector<double> alpha;             // N positive scales of the states
  std::vector<double> control_lower;     // C x T
  std::vector<double> control_upper;     // C x T
  std::vector<double> initial_controls;  // C x T
  // Optional N x (T+1) first trajectory; when empty, the trajectory of the
  // initial controls.
  std::vector<double> initial_states;
};

// A control bound given as a scalar, C values or C x T values, as C x T.
// Empty when its size is none of these.
std::vector<double> expand_control_bound(const std::vector<double> &bound, int controls, int steps);

enum class HessianMode {
  differences,  // differences of the first derivatives, symmetrised: 4(N+C) calls per step
  stage_bfgs,   // a damped BFGS update of each step's Hessian: no extra calls
  // BFGS updates until they make no progress (hessian_choice.h), then
  // differences from the iterate reached, the iterations numbered on.
  bfgs_then_differences,
  // differences or bfgs_then_differences, chosen before the first Newton
  // step from the costs measured at the first point (hessian_choice.h);
  // Result::hessian says which, and setting it repeats the solve.
  automatic,
};

// "differences", "bfgs", "bfgs-then-differences" and "automatic".
const char *hessian_mode_name(HessianMode mode);
// The mode named so; false for an unknown name.
bool hessian_mode_from_name(const std::string &name, HessianMode *mode);

// The statuses, one row each, in the order of Status: the enumerator and
// its name, as the hosts report it (mvt_model_sc([], "statuses") lists
// them in this order).  A new status is one row.
//   converged
//   iteration_limit
//   precision_limit  No further step could be made (the line search and
//                    the restoration phase failed, or no regularisation
//                    made the reduced Hessian positive definite) at a
//                    point within the acceptable tolerances: the tolerance
//                    asked for lies below what the arithmetic gives.
//   infeasible       The restoration phase converged to a point that does
//                    not meet the dynamics and the bounds, and the point
//                    returned violates them by more than tol.
//   unbounded        At a point that meets the dynamics and the bounds,
//                    the objective fell below -objective_unbounded
//                    max(1, |J of the first point|) or a variable beyond
//                    diverging_iterates in magnitude.
//   failed           The model failed or gave a value that is not a
//                    number, or the search broke down.
//   stopped          Options::monitor asked to stop.
//   running          The status of an iteration the solve goes on from
//                    (Iteration::status).
// ROW(enumerator, name)
#define MVT_STATUS_ROWS(ROW)              \
  ROW(converged, "converged")             \
  ROW(iteration_limit, "iteration-limit") \
  ROW(precision_limit, "precision-limit") \
  ROW(infeasible, "infeasible")           \
  ROW(unbounded, "unbounded")             \
  ROW(failed, "failed")                   \
  ROW(stopped, "stopped")                 \
  ROW(running, "running")

#define MVT_STATUS_ENUMERATOR(status, name) status,
enum class Status { MVT_STATUS_ROWS(MVT_STATUS_ENUMERATOR) };
#undef MVT_STATUS_ENUMERATOR

#define MVT_STATUS_NAME(status, name) name,
constexpr const char *status_names[] = {MVT_STATUS_ROWS(MVT_STATUS_NAME)};
#undef MVT_STATUS_NAME

constexpr int status_count = static_cast<int>(std::size(status_names));

// "converged", "iteration-limit", ...: the name of its row.
constexpr const char *status_name(Status status) { return status_names[static_cast<int>(status)]; }

// The thresholds of Status::unbounded, and the tolerances under which a
// point counts as acceptable for Status::precision_limit: largest
// violation at most max(tol, acceptable_violation), the other errors at
// most max(tol, acceptable_tolerance).  diverging_iterates and
// acceptable_tolerance are IPOPT's diverging_iterates_tol and
// acceptable_tol; IPOPT has no objective threshold of its own, and its
// acceptable point allows a violation of 1e-2 (acceptable_constr_viol_tol)
// and a complementarity of 1e-2: the values here were chosen for this
// solver, and they decide whether a solve that can make no further step
// ends precision-limit or failed.
constexpr double objective_unbounded = 1e20;
constexpr double diverging_iterates = 1e20;
constexpr double acceptable_violation = 1e-8;
constexpr double acceptable_tolerance = 1e-6;

// What HessianMode::automatic measures at the first point, in seconds of
// a steady clock: a pass of the values, one of the first derivatives, and
// the assembly and factorisation of the first Newton system with the BFGS
// mode's blocks; and the passes of first derivatives that a difference
// Hessian costs (N + C).
struct HessianCosts {
  double values = 0.0;
  double derivatives = 0.0;
  double factorisation = 0.0;
  int directions = 0;
};

// One row of the history, after each iteration (row 0: the first point).
struct Iteration {
  int iteration = 0;
  double objective = 0.0;
  double primal = 0.0;          // largest scaled violation of the dynamics and bounds
  double dual = 0.0;            // scaled dual infeasibility
  double mu = 0.0;              // barrier parameter
  double step = 0.0;            // primal step length that led here (0 for row 0)
  double regularisation = 0.0;  // delta_w of the inertia correction
  int trials = 0;               // line-search trials
  bool restoration = false;     // an iteration of the restoration phase
  // What the solve does after this iteration, as Options::monitor sees
  // it: running, or the status it ends with here (not stopped: that is
  // the monitor's answer).
  Status status = Status::running;
};

struct Options {
  // Converged when the largest violation of the dynamics and bounds (in
  // units of alpha), the largest dual infeasibility and the largest
  // complementarity (both scaled as IPOPT scales them) are at most tol,
  // and so is the duality gap relative to max(1, |J|) (Result::gap),
  // with the multipliers below tol / 10 of far bounds taken as 0.  The
  // barrier parameter falls to tol / 10, or lower when the bounds counted
  // in the gap need it.
  double tol = 1e-8;
  int max_iterations = 3000;
  HessianMode hessian = HessianMode::differences;
  double mu_init = 0.1;
  // Equal bounds fix their variable at b: an equality constraint, not a
  // barrier, whose row of the Newton system is regularised by
  // fixed_regularisation alpha^2 (for controls, 1): a step leaves the
  // variable off b by that much times the change of its multiplier.
  double fixed_regularisation = 1e-10;
  // Called with each progress line (and the header) when set.
  std::function<void(const std::string &)> log;
  // Called after every iteration (not those of the restoration phase)
  // with its row of the history and the point reached, u C x T and x
  // N x (T+1); true stops the solve there, Status::stopped.
  std::function<bool(const Iteration &, const std::vector<double> &, const std::vector<double> &)>
      monitor;
  // Called once, when the iterations first stall (stall_short_steps
  // iterations in a row whose primal step is below stall_step, or
  // stall_iterations without the larger of the primal and the dual
  // infeasibility falling below half its least value so far), with the
  // point reached, u C x T and x N x (T+1): a test of the model there.
  // True ends the solve at that point, Status::failed with
  // Result::stopped_at_stall; it is never called in the restoration phase
  // nor at an iteration that ends the solve.
  std::function<bool(const std::vector<double> &, const std::vector<double> &)> stall;
};

// What counts as a stall for Options::stall.
constexpr int stall_short_steps = 3;
constexpr double stall_step = 1e-8;
constexpr int stall_iterations = 50;

// The first model call that failed, or gave a value that is not a number.
struct Failure {
  Role role = Role::L;
  int step = 0;               // -1: a call on several steps that failed as a whole
  int code = 0;               // the model's code; 0 for a value that is not a number
  bool not_a_number = false;  // NaN, where code is 0 (otherwise an infinite value)
};

struct Result {
  Status status = Status::failed;
  std::string message;
  std::vector<double> u;  // C x T
  std::vector<double> x;  // N x (T+1)
  double objective = 0.0;
  int iterations = 0;
  double primal = 0.0;
  double dual = 0.0;
  double complementarity = 0.0;
  // The duality gap, sum of slack times multiplier over the bounds whose
  // multipliers exceed tol / 10, relative to max(1, |J|).
  double gap = 0.0;
  std::vector<Iteration> history;
  // Multipliers of the bounds, >= 0: of the state bounds in units of alpha
  // (alpha times the derivative of the objective with respect to the
  // bound), N x (T+1) with column 0 zero, as the augmented-Lagrangian
  // method reports them; of the control bounds in the model's units, C x T.
  std::vector<double> mu_sup;
  std::vector<double> mu_inf;
  std::vector<double> control_mu_sup;
  std::vector<double> control_mu_inf;
  // Multipliers of the dynamics, N x T: column k for x_{k+1} = f(u_k, x_k, k),
  // the costates of the adjoint recursion.
  std::vector<double> costates;
  std::array<long long, role_count> calls{};  // steps the model evaluated per role
  long long value_sweeps = 0;                 // passes of f, L and phi along the trajectory
  long long derivative_sweeps = 0;            // passes of the first derivatives
  long long hessian_sweeps = 0;               // passes of difference Hessians
  // The calls of TrajectoryModel::evaluate_steps per role that evaluated
  // those steps (`calls` counts the calls of a model of one step per call):
  // one per pass along the trajectory, one per step in the simulation of
  // the first trajectory (step by step), and in the difference Hessians
  // one per step and direction, or per direction for a vectorized model.
  std::array<long long, role_count> batches{};
  bool has_failure = false;
  Failure failure;
  // The reduced Hessian of the barrier problem, with exact second
  // derivatives (differences), was not positive definite at the point
  // returned: a saddle point or a maximum may satisfy the first-order
  // conditions.  Tested when the solve converges or reaches the precision
  // limit at a point where no factorisation was made or the last one
  // needed regularisation.
  bool indefinite = false;
  // The last trial point of a line search rejected for a value that is
  // not a number: which call gave it (code 0).
  bool has_rejected = false;
  Failure rejected;
  // The iteration at which Options::stall was called (0: never), and
  // whether it ended the solve there.
  int stall_iteration = 0;
  bool stopped_at_stall = false;
  // The second derivatives of the solve: Options::hessian, or for
  // automatic the mode it chose (differences or bfgs_then_differences),
  // which as Options::hessian repeats the solve; under
  // bfgs_then_differences, the last iteration made with BFGS updates
  // (0: differences never took over), and what automatic measured (zeros
  // for the other modes).
  HessianMode hessian = HessianMode::differences;
  int hessian_switch = 0;
  HessianCosts hessian_costs;
};

}  // namespace mvt::ipm

#endif
