/* The benchmark's model (bm_* in bench_mvt.sce: two damped pendulums, the
 * second driven by the first, Euler steps of 0.02) as routines for
 * mvt_setf_sc.  Jacobians are column-major, one row per component of f:
 * out[j + 4 * i] = d f_j / d x_i. */
#include <math.h>

#define H 0.02

void bmc_f(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = x[0] + H * x[2];
  out[1] = x[1] + H * x[3];
  out[2] = x[2] + H * (u[0] - sin(x[0]) - 0.1 * x[2]);
  out[3] = x[3] + H * (u[1] - sin(x[1]) - 0.1 * x[3] + 0.2 * sin(x[2] - x[3]));
}

void bmc_f_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  const double s = 0.2 * H * cos(x[2] - x[3]);
  out[0] = 1;
  out[1] = 0;
  out[2] = -H * cos(x[0]);
  out[3] = 0;
  out[4] = 0;
  out[5] = 1;
  out[6] = 0;
  out[7] = -H * cos(x[1]);
  out[8] = H;
  out[9] = 0;
  out[10] = 1 - 0.1 * H;
  out[11] = s;
  out[12] = 0;
  out[13] = H;
  out[14] = 0;
  out[15] = 1 - 0.1 * H - s;
}

void bmc_f_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  int i;
  for (i = 0; i < 8; ++i) {
    out[i] = 0;
  }
  out[2] = H;
  out[7] = H;
}

void bmc_L(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = H * (0.5 * (u[0] * u[0] + u[1] * u[1]) + 0.5 * (x[0] * x[0] + x[1] * x[1]) +
                0.1 * (1 - cos(x[2])));
}

void bmc_L_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = H * u[0];
  out[1] = H * u[1];
}

void bmc_L_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = H * x[0];
  out[1] = H * x[1];
  out[2] = H * (0.1 * sin(x[2]));
  out[3] = 0;
}

void bmc_phi(int *n_etat, double *x, int *k, double *out, int *ierr) {
  out[0] = 5 * (x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3]);
}

void bmc_phi_x(int *n_etat, double *x, int *k, double *out, int *ierr) {
  int i;
  for (i = 0; i < 4; ++i) {
    out[i] = 10 * x[i];
  }
}
