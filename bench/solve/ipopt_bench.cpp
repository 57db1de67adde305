// IPOPT on the discrete problems of the solver benchmark (problems.h), in
// full space: the unknowns are the controls u_0..u_{T-1} and the states
// x_1..x_T, the dynamics x_{k+1} = f(u_k, x_k) are equality constraints,
// the state and control bounds are bounds of the unknowns.  The problems
// are those of bench/solve/solve_models.sci and
// demos/bryson_denham_model.sci.
//
//   mvt_ipopt_bench [repetitions [problem...]]
//
// first checks every model's first and second derivatives against
// differences (and that its start lies within the bounds) and exits with 2
// when one disagrees; then prints one line per problem and Hessian mode:
//   problem T mode cost evaluations iterations seconds status active
// where evaluations counts IPOPT's evaluations of the objective (each one a
// pass along the trajectory, like one mvt_J_sc), seconds is the median wall
// time of the repetitions, mode is "exact", "limited-memory" or
// "reference", and active counts the steps 1..T at which some state bound
// is active (within 1e-6 of its scale) at the solution.  Problems named
// after the repetitions are the only ones solved.
#include <IpStdCInterface.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "problems.h"

namespace {

// IPOPT's C types for indices and numbers: ipindex and ipnumber from 3.14
// on, which deprecates the older names Index and Number, the only ones of
// 3.11 (Debian 12).
#if defined(IPOPT_VERSION_MAJOR) && (IPOPT_VERSION_MAJOR > 3 || IPOPT_VERSION_MINOR >= 14)
using IpIndex = ipindex;
using IpNumber = ipnumber;
#else
using IpIndex = Index;
using IpNumber = Number;
#endif

using mvt_bench::at;
using mvt_bench::Model;

// ---------------------------------------------------------------------------
// The full-space problem.

struct Counts {
  int f = 0;
};

// The structural nonzeros of the derivatives, the same at every step:
// those of f_u (N x C) and f_x (N x N), row-major, and of the Hessian
// blocks ((C+N)^2 of a step, N^2 of phi), found as the entries that are not
// zero at any step of two points near the start trajectory with arbitrary
// multipliers.  IPOPT then factorises only what the problem has, not
// dense (N+C)^2 blocks.
struct Pattern {
  std::vector<char> f_u, f_x, hess, hess_phi;
};

Pattern pattern_of(const Model &m) {
  Pattern p;
  const std::size_t n = at(m.N);
  const std::size_t size = at(m.C + m.N);
  p.f_u.assign(n * at(m.C), 0);
  p.f_x.assign(n * n, 0);
  p.hess.assign(size * size, 0);
  p.hess_phi.assign(n * n, 0);
  const std::vector<double> x = mvt_bench::trajectory(m, m.u_start);
  std::vector<double> u(at(m.C));
  std::vector<double> xk(n);
  std::vector<double> lam(n);
  std::vector<double> J(n * size);
  std::vector<double> H(size * size);
  unsigned seed = 12345;
  auto noise = [&seed]() {
    seed = seed * 1103515245U + 12345U;
    return static_cast<double>((seed >> 8) % 1000U) / 1000.0 - 0.4995;
  };
  auto mark = [](std::vector<char> &mask, const std::vector<double> &values) {
    for (std::size_t i = 0; i < mask.size(); ++i) {
      mask[i] = static_cast<char>(mask[i] != 0 || values[i] != 0.0);
    }
  };
  for (int sample = 0; sample < 2; ++sample) {
    for (int k = 0; k <= m.T; ++k) {
      for (std::size_t i = 0; i < n; ++i) {
        xk[i] = x[at(k) * n + i] + 0.01 * noise();
        lam[i] = noise();
      }
      if (k == m.T) {
        std::fill(H.begin(), H.begin() + static_cast<std::ptrdiff_t>(n * n), 0.0);
        m.hess_phi(xk.data(), 1.0, H.data());
        mark(p.hess_phi,
             std::vector<double>(H.begin(), H.begin() + static_cast<std::ptrdiff_t>(n * n)));
        break;
      }
      for (std::size_t j = 0; j < at(m.C); ++j) {
        u[j] = m.u_start[at(k) * at(m.C) + j] + 0.01 * noise();
      }
      m.f_u(u.data(), xk.data(), k, J.data());
      mark(p.f_u,
           std::vector<double>(J.begin(), J.begin() + static_cast<std::ptrdiff_t>(p.f_u.size())));
      m.f_x(u.data(), xk.data(), k, J.data());
      mark(p.f_x, std::vector<double>(J.begin(), J.begin() + static_cast<std::ptrdiff_t>(n * n)));
      std::fill(H.begin(), H.end(), 0.0);
      m.hess(u.data(), xk.data(), k, 1.0, lam.data(), H.data());
      mark(p.hess, H);
    }
  }
  return p;
}

struct Problem {
  const Model *model;
  Counts counts;
  Pattern pattern;
  int n() const { return model->T * (model->C + model->N); }
  int m() const { return model->T * model->N; }
  const double *u(const double *z, int k) const {
    return z + static_cast<std::ptrdiff_t>(k) * model->C;
  }
  // x_k: x0 for k = 0, else from the unknowns.
  const double *x(const double *z, int k) const {
    return k == 0 ? model->x0.data()
                  : z + static_cast<std::ptrdiff_t>(model->T) * model->C +
                        static_cast<std::ptrdiff_t>(k - 1) * model->N;
  }
  int x_index(int k) const { return model->T * model->C + (k - 1) * model->N; }
  // Hessian block of step k: u_k then x_k (x_k only for k >= 1).
  int block(int k) const { return model->C + (k >= 1 ? model->N : 0); }
  int block_index(int k, int j) const {
    return j < model->C ? k * model->C + j : x_index(k) + (j - model->C);
  }
};

Problem *as_problem(UserDataPtr data) { return static_cast<Problem *>(data); }

Bool eval_f(IpIndex /*n*/, IpNumber *z, Bool /*new_x*/, IpNumber *obj, UserDataPtr data) {
  Problem &p = *as_problem(data);
  ++p.counts.f;
  double sum = 0;
  for (int k = 0; k < p.model->T; ++k) {
    sum += p.model->L(p.u(z, k), p.x(z, k), k);
  }
  *obj = sum + p.model->phi(p.x(z, p.model->T));
  return TRUE;
}

Bool eval_grad_f(IpIndex n, IpNumber *z, Bool /*new_x*/, IpNumber *grad, UserDataPtr data) {
  Problem &p = *as_problem(data);
  const Model &m = *p.model;
  std::fill(grad, grad + n, 0.0);
  std::vector<double> gx(m.N);
  for (int k = 0; k < m.T; ++k) {
    m.L_grad(p.u(z, k), p.x(z, k), k, grad + static_cast<std::ptrdiff_t>(k) * m.C, gx.data());
    if (k >= 1) {
      for (int i = 0; i < m.N; ++i) {
        grad[p.x_index(k) + i] += gx[i];
      }
    }
  }
  m.phi_x(p.x(z, m.T), gx.data());
  for (int i = 0; i < m.N; ++i) {
    grad[p.x_index(m.T) + i] += gx[i];
  }
  return TRUE;
}

Bool eval_g(IpIndex /*n*/, IpNumber *z, Bool /*new_x*/, IpIndex /*m*/, IpNumber *g,
            UserDataPtr data) {
  Problem &p = *as_problem(data);
  const Model &m = *p.model;
  std::vector<double> y(m.N);
  for (int k = 0; k < m.T; ++k) {
    m.f(p.u(z, k), p.x(z, k), k, y.data());
    const double *next = p.x(z, k + 1);
    for (int i = 0; i < m.N; ++i) {
      g[k * m.N + i] = next[i] - y[i];
    }
  }
  return TRUE;
}

// Rows k N + i: x_{k+1,i} (1), u_k (-f_u row i), x_k (-f_x row i, k >= 1).
Bool eval_jac_g(IpIndex /*n*/, IpNumber *z, Bool /*new_x*/, IpIndex /*m*/, IpIndex /*nele_jac*/,
                IpIndex *rows, IpIndex *cols, IpNumber *values, UserDataPtr data) {
  Problem &p = *as_problem(data);
  const Model &m = *p.model;
  std::vector<double> Ju(static_cast<std::size_t>(m.N) * m.C);
  std::vector<double> Jx(static_cast<std::size_t>(m.N) * m.N);
  int at = 0;
  for (int k = 0; k < m.T; ++k) {
    if (values != nullptr) {
      m.f_u(p.u(z, k), p.x(z, k), k, Ju.data());
      m.f_x(p.u(z, k), p.x(z, k), k, Jx.data());
    }
    for (int i = 0; i < m.N; ++i) {
      const int row = k * m.N + i;
      auto put = [&](int col, double value) {
        if (values == nullptr) {
          rows[at] = row;
          cols[at] = col;
        } else {
          values[at] = value;
        }
        ++at;
      };
      put(p.x_index(k + 1) + i, 1.0);
      for (int j = 0; j < m.C; ++j) {
        if (p.pattern.f_u[mvt_bench::at(i * m.C + j)] != 0) {
          put(k * m.C + j, -Ju[mvt_bench::at(i * m.C + j)]);
        }
      }
      if (k >= 1) {
        for (int j = 0; j < m.N; ++j) {
          if (p.pattern.f_x[mvt_bench::at(i * m.N + j)] != 0) {
            put(p.x_index(k) + j, -Jx[mvt_bench::at(i * m.N + j)]);
          }
        }
      }
    }
  }
  return TRUE;
}

int nonzeros(const std::vector<char> &mask) {
  return static_cast<int>(std::count(mask.begin(), mask.end(), 1));
}

int jacobian_size(const Problem &p) {
  const Model &m = *p.model;
  return m.T * (m.N + nonzeros(p.pattern.f_u)) + (m.T - 1) * nonzeros(p.pattern.f_x);
}

// The structural entries of the lower triangles of the step blocks (of the
// u part at step 0), then of x_T's block for phi.
int lower_nonzeros(const std::vector<char> &mask, int size, int block) {
  int count = 0;
  for (int a = 0; a < block; ++a) {
    for (int b = 0; b <= a; ++b) {
      count += mask[at(a * size + b)] != 0 || mask[at(b * size + a)] != 0 ? 1 : 0;
    }
  }
  return count;
}

int hessian_size(const Problem &p) {
  const Model &m = *p.model;
  const int size = m.C + m.N;
  int count = 0;
  for (int k = 0; k < m.T; ++k) {
    count += lower_nonzeros(p.pattern.hess, size, p.block(k));
  }
  return count + lower_nonzeros(p.pattern.hess_phi, m.N, m.N);
}

Bool eval_h(IpIndex /*n*/, IpNumber *z, Bool /*new_x*/, IpNumber sigma, IpIndex /*m*/,
            IpNumber *lambda, Bool /*new_lambda*/, IpIndex /*nele_hess*/, IpIndex *rows,
            IpIndex *cols, IpNumber *values, UserDataPtr data) {
  Problem &p = *as_problem(data);
  const Model &m = *p.model;
  int at = 0;
  std::vector<double> H;
  std::vector<double> lam(m.N);
  // mask: the structure of a block of side `side`, of which the first
  // `emitted` rows and columns are emitted.
  auto emit = [&](int emitted, const std::vector<char> &mask, int side, auto index_of) {
    for (int a = 0; a < emitted; ++a) {
      for (int b = 0; b <= a; ++b) {
        if (mask[mvt_bench::at(a * side + b)] == 0 && mask[mvt_bench::at(b * side + a)] == 0) {
          continue;
        }
        if (values == nullptr) {
          const int ia = index_of(a);
          const int ib = index_of(b);
          rows[at] = std::max(ia, ib);
          cols[at] = std::min(ia, ib);
        } else {
          values[at] = H[a * emitted + b];
        }
        ++at;
      }
    }
  };
  for (int k = 0; k < m.T; ++k) {
    const int size = m.C + m.N;
    H.assign(static_cast<std::size_t>(size) * size, 0.0);
    if (values != nullptr) {
      // The constraint is x_{k+1} - f: its multiplier enters with -f.
      for (int i = 0; i < m.N; ++i) {
        lam[i] = -lambda[k * m.N + i];
      }
      m.hess(p.u(z, k), p.x(z, k), k, sigma, lam.data(), H.data());
    }
    const int block = p.block(k);
    if (block < size) {  // step 0: the u part alone
      std::vector<double> Hu(static_cast<std::size_t>(block) * block);
      for (int a = 0; a < block; ++a) {
        for (int b = 0; b < block; ++b) {
          Hu[a * block + b] = H[a * size + b];
        }
      }
      H = Hu;
    }
    emit(block, p.pattern.hess, size, [&](int j) { return p.block_index(k, j); });
  }
  H.assign(static_cast<std::size_t>(m.N) * m.N, 0.0);
  if (values != nullptr) {
    m.hess_phi(p.x(z, m.T), sigma, H.data());
  }
  emit(m.N, p.pattern.hess_phi, m.N, [&](int j) { return p.x_index(m.T) + j; });
  return TRUE;
}

struct Outcome {
  double cost = NAN;
  int evaluations = 0;
  int iterations = 0;
  double seconds = 0;
  int status = 0;
  int active = 0;  // steps with an active state bound
};

int iteration_count = 0;
Bool count_iterations(IpIndex /*alg_mod*/, IpIndex iter, IpNumber /*obj*/, IpNumber /*inf_pr*/,
                      IpNumber /*inf_du*/, IpNumber /*mu*/, IpNumber /*d_norm*/, IpNumber /*reg*/,
                      IpNumber /*alpha_du*/, IpNumber /*alpha_pr*/, IpIndex /*ls_trials*/,
                      UserDataPtr /*data*/) {
  iteration_count = iter;
  return TRUE;
}

double finite_or(double bound, double none) { return std::isfinite(bound) ? bound : none; }

// The steps 1..T at which a state lies within 1e-6 (relative to
// max(1, |bound|)) of one of its finite bounds.
int active_steps(const Model &model, const Problem &p, const std::vector<double> &z) {
  int active = 0;
  for (int k = 1; k <= model.T; ++k) {
    bool any = false;
    for (int i = 0; i < model.N; ++i) {
      const double v = z[at(p.x_index(k)) + at(i)];
      const double lo = model.xlo[at(k) * at(model.N) + at(i)];
      const double hi = model.xhi[at(k) * at(model.N) + at(i)];
      any = any || (std::isfinite(lo) && v - lo <= 1e-6 * std::max(1.0, std::fabs(lo))) ||
            (std::isfinite(hi) && hi - v <= 1e-6 * std::max(1.0, std::fabs(hi)));
    }
    active += any ? 1 : 0;
  }
  return active;
}

// IPOPT's solve from the trajectory of u = 0.  IPOPT relaxes every bound
// by 1e-8 relative by default (bound_relax_factor), which lowers the
// optimum of Bryson-Denham by about 1e-7 relative; the reference
// (exact_bounds) holds the bounds as given.
Outcome solve(const Model &model, bool exact, double tol, bool exact_bounds = false) {
  Problem p{&model, {}, pattern_of(model)};
  const int n = p.n();
  const int m = p.m();
  std::vector<double> zlo(n);
  std::vector<double> zhi(n);
  std::vector<double> glo(m, 0.0);
  std::vector<double> ghi(m, 0.0);
  std::vector<double> z(n, 0.0);
  for (int k = 0; k < model.T; ++k) {
    for (int j = 0; j < model.C; ++j) {
      const std::size_t e = at(k) * at(model.C) + at(j);
      zlo[e] = finite_or(model.umin[at(j)], -1e20);
      zhi[e] = finite_or(model.umax[at(j)], 1e20);
      z[e] = model.u_start[e];
    }
  }
  // The states start on the trajectory of the first controls, as
  // mvt_solve_sc does.
  const std::vector<double> x = mvt_bench::trajectory(model, model.u_start);
  for (int k = 1; k <= model.T; ++k) {
    for (int i = 0; i < model.N; ++i) {
      const std::size_t e = at(k) * at(model.N) + at(i);
      const std::size_t unknown = at(p.x_index(k)) + at(i);
      zlo[unknown] = finite_or(model.xlo[e], -1e20);
      zhi[unknown] = finite_or(model.xhi[e], 1e20);
      z[unknown] = x[e];
    }
  }
  IpoptProblem problem =
      CreateIpoptProblem(n, zlo.data(), zhi.data(), m, glo.data(), ghi.data(), jacobian_size(p),
                         hessian_size(p), 0, eval_f, eval_g, eval_grad_f, eval_jac_g, eval_h);
  AddIpoptIntOption(problem, const_cast<char *>("print_level"), 0);
  AddIpoptStrOption(problem, const_cast<char *>("sb"), const_cast<char *>("yes"));
  AddIpoptNumOption(problem, const_cast<char *>("tol"), tol);
  if (exact_bounds) {
    AddIpoptNumOption(problem, const_cast<char *>("bound_relax_factor"), 0.0);
  }
  AddIpoptIntOption(problem, const_cast<char *>("max_iter"), 3000);
  AddIpoptStrOption(problem, const_cast<char *>("hessian_approximation"),
                    const_cast<char *>(exact ? "exact" : "limited-memory"));
  SetIntermediateCallback(problem, count_iterations);
  std::vector<double> mult_g(m);
  std::vector<double> mult_lo(n);
  std::vector<double> mult_hi(n);
  double cost = 0;
  iteration_count = 0;
  const auto start = std::chrono::steady_clock::now();
  const int status = IpoptSolve(problem, z.data(), nullptr, &cost, mult_g.data(), mult_lo.data(),
                                mult_hi.data(), &p);
  const auto stop = std::chrono::steady_clock::now();
  FreeIpoptProblem(problem);
  Outcome outcome;
  outcome.cost = cost;
  outcome.evaluations = p.counts.f;
  outcome.iterations = iteration_count;
  outcome.seconds = std::chrono::duration<double>(stop - start).count();
  outcome.status = status;
  outcome.active = active_steps(model, p, z);
  return outcome;
}

}  // namespace

// bench/solve/ipm_bench.cpp reuses the problems and the IPOPT solve.
#ifndef MVT_IPOPT_BENCH_NO_MAIN
namespace {

void print_line(const Model &model, const char *mode, const Outcome &outcome, double seconds) {
  std::printf("%-14s %4d %-15s %18.12f %6d %6d %10.5f %6d %6d\n", model.name.c_str(), model.T, mode,
              outcome.cost, outcome.evaluations, outcome.iterations, seconds, outcome.status,
              outcome.active);
}

bool wanted(const Model &model, int argc, char **argv) {
  if (argc <= 2) {
    return true;
  }
  return std::any_of(argv + 2, argv + argc, [&](const char *name) { return model.name == name; });
}

}  // namespace

int main(int argc, char **argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const auto models = mvt_bench::all_problems();
  bool derivatives_agree = true;
  for (const auto &model : models) {
    derivatives_agree = mvt_bench::check_problem(*model) && derivatives_agree;
  }
  if (!derivatives_agree) {
    return 2;
  }
  std::printf("%-14s %4s %-15s %18s %6s %6s %10s %6s %6s\n", "problem", "T", "mode", "cost",
              "evals", "iters", "seconds", "status", "active");
  for (const auto &model : models) {
    if (!wanted(*model, argc, argv)) {
      continue;
    }
    // The reference optimum: exact Hessian, tight tolerance.
    const Outcome reference = solve(*model, true, 1e-12, true);
    print_line(*model, "reference", reference, reference.seconds);
    for (bool exact : {true, false}) {
      std::vector<double> times;
      Outcome outcome;
      for (int r = 0; r < repetitions; ++r) {
        outcome = solve(*model, exact, 1e-8);
        times.push_back(outcome.seconds);
      }
      std::sort(times.begin(), times.end());
      print_line(*model, exact ? "exact" : "limited-memory", outcome, times[times.size() / 2]);
    }
  }
  return 0;
}
#endif
