/* The Bryson-Denham model of bryson_denham_model.sci as C routines for
 * mvt_setf_sc: x_{k+1} = x_k + h v_k, v_{k+1} = v_k + h u_k, L = h u^2 / 2,
 * phi = 0, with h = 1 / T set by bd_c_set_steps.  Jacobians are
 * column-major, one row per component of f: out[j + 2 * i] = d f_j / d x_i. */

static double h = 1.0;

/* From Scilab: call("bd_c_set_steps", T, 1, "i", "out", [1, 1], 2, "d") returns h. */
void bd_c_set_steps(int *steps, double *step) {
  h = 1.0 / *steps;
  *step = h;
}

void bd_c_L(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = h * (u[0] * u[0]) / 2;
}

void bd_c_L_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = h * u[0];
}

void bd_c_L_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 0;
  out[1] = 0;
}

void bd_c_f(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = x[0] + h * x[1];
  out[1] = x[1] + h * u[0];
}

void bd_c_f_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 0;
  out[1] = h;
}

void bd_c_f_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 1;
  out[1] = 0;
  out[2] = h;
  out[3] = 1;
}

void bd_c_phi(int *n_etat, double *x, int *k, double *out, int *ierr) { out[0] = 0; }

void bd_c_phi_x(int *n_etat, double *x, int *k, double *out, int *ierr) {
  out[0] = 0;
  out[1] = 0;
}
