/* The two nonlinear problems of solve_models.sci as C routines for
 * mvt_setf_sc (linked with ilib_for_link): the pendulum and the Van der
 * Pol oscillator.  Jacobians are column-major, one row per component of
 * f: out[j + 2 * i] = d f_j / d x_i. */
#include <math.h>

void sm_c_pend_L(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 0.05 * u[0] * u[0];
}

void sm_c_pend_L_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 0.1 * u[0];
}

void sm_c_pend_L_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 0;
  out[1] = 0;
}

void sm_c_pend_f(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = x[0] + 0.1 * x[1];
  out[1] = x[1] + 0.1 * (u[0] - sin(x[0]));
}

void sm_c_pend_f_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 0;
  out[1] = 0.1;
}

void sm_c_pend_f_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 1;
  out[1] = -0.1 * cos(x[0]);
  out[2] = 0.1;
  out[3] = 1;
}

void sm_c_pend_phi(int *n_etat, double *x, int *k, double *out, int *ierr) {
  const double a = x[0] - M_PI / 2;
  out[0] = 10 * (a * a + x[1] * x[1]);
}

void sm_c_pend_phi_x(int *n_etat, double *x, int *k, double *out, int *ierr) {
  out[0] = 20 * (x[0] - M_PI / 2);
  out[1] = 20 * x[1];
}

static const double vdp_h = 0.05;

void sm_c_vdp_L(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = vdp_h * (x[0] * x[0] + x[1] * x[1] + u[0] * u[0]) / 2;
}

void sm_c_vdp_L_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = vdp_h * u[0];
}

void sm_c_vdp_L_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = vdp_h * x[0];
  out[1] = vdp_h * x[1];
}

void sm_c_vdp_f(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = x[0] + vdp_h * x[1];
  out[1] = x[1] + vdp_h * ((1 - x[0] * x[0]) * x[1] - x[0] + u[0]);
}

void sm_c_vdp_f_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 0;
  out[1] = vdp_h;
}

void sm_c_vdp_f_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 1;
  out[1] = vdp_h * (-2 * x[0] * x[1] - 1);
  out[2] = vdp_h;
  out[3] = 1 + vdp_h * (1 - x[0] * x[0]);
}

void sm_c_vdp_phi(int *n_etat, double *x, int *k, double *out, int *ierr) { out[0] = 0; }

void sm_c_vdp_phi_x(int *n_etat, double *x, int *k, double *out, int *ierr) {
  out[0] = 0;
  out[1] = 0;
}
