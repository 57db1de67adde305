/* A model whose constants come in a parameter vector (the routines' second
 * signature): N = 2 states, C = 1 control, par = [h, a, b, w].
 *   f = [x1 + h x2; x2 + h u],  L = a u^2 + b |x|^2 + k/100 x1,
 *   phi = w |x|^2.
 * Jacobians are column-major, one row per component of f. */

void tpc_f(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *par, int *n_par,
           double *out, int *ierr) {
  out[0] = x[0] + par[0] * x[1];
  out[1] = x[1] + par[0] * u[0];
}

void tpc_f_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *par, int *n_par,
             double *out, int *ierr) {
  out[0] = 0;
  out[1] = par[0];
}

void tpc_f_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *par, int *n_par,
             double *out, int *ierr) {
  out[0] = 1;
  out[1] = 0;
  out[2] = par[0];
  out[3] = 1;
}

void tpc_L(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *par, int *n_par,
           double *out, int *ierr) {
  out[0] = par[1] * u[0] * u[0] + par[2] * (x[0] * x[0] + x[1] * x[1]) + *k / 100.0 * x[0];
}

void tpc_L_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *par, int *n_par,
             double *out, int *ierr) {
  out[0] = 2 * par[1] * u[0];
}

void tpc_L_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *par, int *n_par,
             double *out, int *ierr) {
  out[0] = 2 * par[2] * x[0] + *k / 100.0;
  out[1] = 2 * par[2] * x[1];
}

void tpc_phi(int *n_etat, double *x, int *k, double *par, int *n_par, double *out, int *ierr) {
  out[0] = par[3] * (x[0] * x[0] + x[1] * x[1]);
}

void tpc_phi_x(int *n_etat, double *x, int *k, double *par, int *n_par, double *out, int *ierr) {
  out[0] = 2 * par[3] * x[0];
  out[1] = 2 * par[3] * x[1];
}

/* The running cost *n_par, the count of parameters the routine was told
 * of; it writes to all its inputs, which must reach nobody. */
void tpc_count(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *par, int *n_par,
               double *out, int *ierr) {
  int i;
  out[0] = *n_par;
  for (i = 0; i < *n_par; ++i) {
    par[i] = 1e300;
  }
  u[0] = 1e300;
  x[0] = 1e300;
  *n_par = -1;
  *k = -1;
}
