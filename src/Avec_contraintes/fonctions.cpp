#include "fonctions.h"

#include <cmath>

namespace {

// The augmented-Lagrangian penalty of state i at step K: d is the shifted
// scaled upper-bound value, e the shifted scaled lower-bound value.
struct Penalty {
  double d;
  double e;
};

Penalty penalty_of(int i, int n, int step, const double *etat, const double *etatinf,
                   const double *etatsup, const double *alpha, double c, const double *p) {
  const long long at = static_cast<long long>(n) * step + i;
  Penalty q{};
  q.d = (etat[i] - etatsup[at]) / alpha[i] + p[i] / c;
  q.e = (etatinf[at] - etat[i]) / alpha[i] + p[n + i] / c;
  return q;
}

// A term is added when it is positive, and for a NaN state: a trajectory
// that has left the numbers must not look cheaper than one inside them, so
// its penalty, and with it the cost and the gradient, is NaN as well.  A NaN
// from the coefficients alone (c = 0 with p = 0) still adds nothing.
bool adds(double term, double state) { return term > 0 || std::isnan(state); }

// Adds (c/2)*d^2 for every positive d and e, upper bound first.
void add_penalty_to_cost(double *res, const double *etat, int step, const double *etatinf,
                         const double *etatsup, const double *alpha, double c, const double *p,
                         int n) {
  for (int i = 0; i < n; ++i) {
    const Penalty q = penalty_of(i, n, step, etat, etatinf, etatsup, alpha, c, p);
    if (adds(q.d, etat[i])) {
      res[0] = res[0] + (c / 2) * (q.d * q.d);
    }
    if (adds(q.e, etat[i])) {
      res[0] = res[0] + (c / 2) * (q.e * q.e);
    }
  }
}

// Adds the derivative of the cost penalty: state i's terms change res[i].
void add_penalty_to_gradient(double *res, const double *etat, int step, const double *etatinf,
                             const double *etatsup, const double *alpha, double c, const double *p,
                             int n) {
  for (int i = 0; i < n; ++i) {
    const Penalty q = penalty_of(i, n, step, etat, etatinf, etatsup, alpha, c, p);
    if (adds(q.d, etat[i])) {
      res[i] = res[i] + (c * q.d) / alpha[i];
    }
    if (adds(q.e, etat[i])) {
      res[i] = res[i] - (c * q.e) / alpha[i];
    }
  }
}

}  // namespace

extern "C" {

void f_sc(double *cmd, double *etat, int *temps, double *res, int *n_cmd, int *n_etat) {
  int count = *n_etat;
  sciex3_sc(f_name, BeginVar, cmd, etat, temps, res, n_cmd, n_etat, &count);
}

void f_sc_etat(double *cmd, double *etat, int *temps, double *res, int *n_cmd, int *n_etat) {
  int count = *n_etat * *n_etat;
  sciex3_sc(f_etat_name, BeginVar, cmd, etat, temps, res, n_cmd, n_etat, &count);
}

void f_sc_cmd(double *cmd, double *etat, int *temps, double *res, int *n_cmd, int *n_etat) {
  int count = *n_etat * *n_cmd;
  sciex3_sc(f_cmd_name, BeginVar, cmd, etat, temps, res, n_cmd, n_etat, &count);
}

void L_sc(double *cmd, double *etat, int *temps, double *etatinf, double *etatsup, double *alpha,
          double c, double *p, double *res, int *n_cmd, int *n_etat) {
  int count = 1;
  sciex3_sc(L_name, BeginVar, cmd, etat, temps, res, n_cmd, n_etat, &count);
  add_penalty_to_cost(res, etat, *temps, etatinf, etatsup, alpha, c, p, *n_etat);
}

void L_sc_cmd(double *cmd, double *etat, int *temps, double * /*etatinf*/, double * /*etatsup*/,
              double * /*alpha*/, double /*c*/, double * /*p*/, double *res, int *n_cmd,
              int *n_etat) {
  int count = *n_cmd;
  sciex3_sc(L_cmd_name, BeginVar, cmd, etat, temps, res, n_cmd, n_etat, &count);
}

void L_sc_etat(double *cmd, double *etat, int *temps, double *etatinf, double *etatsup,
               double *alpha, double c, double *p, double *res, int *n_cmd, int *n_etat) {
  int count = *n_etat;
  sciex3_sc(L_etat_name, BeginVar, cmd, etat, temps, res, n_cmd, n_etat, &count);
  add_penalty_to_gradient(res, etat, *temps, etatinf, etatsup, alpha, c, p, *n_etat);
}

void phi_sc(double *etat, int *temps, double *etatinf, double *etatsup, double *alpha, double c,
            double *p, double *res, int *n_etat) {
  int count = 1;
  sciex2_sc(phi_name, BeginVar, etat, temps, res, n_etat, &count);
  add_penalty_to_cost(res, etat, *temps, etatinf, etatsup, alpha, c, p, *n_etat);
}

void phi_sc_etat(double *etat, int *temps, double *etatinf, double *etatsup, double *alpha,
                 double c, double *p, double *res, int *n_etat) {
  int count = *n_etat;
  sciex2_sc(phi_etat_name, BeginVar, etat, temps, res, n_etat, &count);
  add_penalty_to_gradient(res, etat, *temps, etatinf, etatsup, alpha, c, p, *n_etat);
}
}
