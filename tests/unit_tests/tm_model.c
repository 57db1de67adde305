/* The model of tm_helpers.sci (N = 3 states, C = 2 controls) as routines
 * linked into Scilab, and broken variants of some of them.  Jacobians are
 * column-major, one row per component of f: out[j + 3 * i] = d f_j / d x_i. */
#include <math.h>

#define H 0.1

void tmc_f(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = x[0] + H * (x[1] * x[2] + u[0]);
  out[1] = x[1] + H * (sin(x[0]) - x[1] + u[1] * x[2]);
  out[2] = x[2] + H * (x[0] * u[0] - x[2] * x[2] + 0.05 * *k);
}

void tmc_f_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 1;
  out[1] = H * cos(x[0]);
  out[2] = H * u[0];
  out[3] = H * x[2];
  out[4] = 1 - H;
  out[5] = 0;
  out[6] = H * x[1];
  out[7] = H * u[1];
  out[8] = 1 - 2 * H * x[2];
}

void tmc_f_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = H;
  out[1] = 0;
  out[2] = H * x[0];
  out[3] = 0;
  out[4] = H * x[2];
  out[5] = 0;
}

void tmc_L(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 0.5 * (u[0] * u[0] + u[1] * u[1]) + 0.25 * (x[0] * x[0] + x[1] * x[1] + x[2] * x[2]) +
           0.02 * *k * x[0];
}

void tmc_L_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = u[0];
  out[1] = u[1];
}

void tmc_L_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 0.5 * x[0] + 0.02 * *k;
  out[1] = 0.5 * x[1];
  out[2] = 0.5 * x[2];
}

void tmc_phi(int *n_etat, double *x, int *k, double *out, int *ierr) {
  out[0] = (x[0] * x[0] * x[0] + x[1] * x[1] * x[1] + x[2] * x[2] * x[2]) / 3 + 0.1 * *k * x[1];
}

void tmc_phi_x(int *n_etat, double *x, int *k, double *out, int *ierr) {
  out[0] = x[0] * x[0];
  out[1] = x[1] * x[1] + 0.1 * *k;
  out[2] = x[2] * x[2];
}

/* Broken variants. */

/* Gives up at step 3 with ierr = 7. */
void tmc_f_ierr(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  tmc_f(n_cmd, n_etat, u, x, k, out, ierr);
  if (*k == 3) {
    *ierr = 7;
  }
}

/* Leaves the last component of the state gradient unwritten. */
void tmc_L_x_unwritten(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out,
                       int *ierr) {
  out[0] = 0.5 * x[0] + 0.02 * *k;
  out[1] = 0.5 * x[1];
}

/* The state Jacobian with one column per component of f. */
void tmc_f_x_transposed(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out,
                        int *ierr) {
  double j[9];
  int r, c;
  tmc_f_x(n_cmd, n_etat, u, x, k, j, ierr);
  for (r = 0; r < 3; ++r) {
    for (c = 0; c < 3; ++c) {
      out[c + 3 * r] = j[r + 3 * c];
    }
  }
}

/* Writes to its inputs: the caller's values must not change. */
void tmc_L_u_scribbles(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out,
                       int *ierr) {
  out[0] = u[0];
  out[1] = u[1];
  u[0] = 1e300;
  x[0] = 1e300;
  *k = -1;
  *n_cmd = 0;
  *n_etat = 0;
}
