/* A model of any size, N states and C <= N controls, as routines for
 * mvt_setf_sc (a ring of damped pendulums, the first C driven, Euler steps
 * of 0.02), and fl_J, the floor: the evaluation mvt_J_sc makes (trajectory,
 * penalised cost, adjoint gradient), written as a plain C program that
 * calls the same routines on its own arrays, in the library's order of
 * operations, so that its results are mvt_J_sc's bit for bit.  Jacobians
 * are column-major, one row per component of f: out[j + N * i] =
 * d f_j / d x_i. */
#include <math.h>
#include <stdlib.h>

#define H 0.02
#define RING 0.1

void flc_f(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  int n = *n_etat, j;
  for (j = 0; j < n; ++j) {
    out[j] = x[j] + H * (-sin(x[j]) + RING * x[(j + 1) % n] + (j < *n_cmd ? u[j] : 0.0));
  }
}

void flc_f_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  int n = *n_etat, i;
  for (i = 0; i < n * n; ++i) {
    out[i] = 0;
  }
  for (i = 0; i < n; ++i) {
    out[i + n * i] = 1 - H * cos(x[i]);
    out[i + n * ((i + 1) % n)] += H * RING;
  }
}

void flc_f_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  int n = *n_etat, i;
  for (i = 0; i < n * *n_cmd; ++i) {
    out[i] = 0;
  }
  for (i = 0; i < *n_cmd; ++i) {
    out[i + n * i] = H;
  }
}

void flc_L(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  double s = 0;
  int i;
  for (i = 0; i < *n_cmd; ++i) {
    s = s + u[i] * u[i];
  }
  for (i = 0; i < *n_etat; ++i) {
    s = s + x[i] * x[i];
  }
  out[0] = H * (0.5 * s);
}

void flc_L_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  int i;
  for (i = 0; i < *n_cmd; ++i) {
    out[i] = H * u[i];
  }
}

void flc_L_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  int i;
  for (i = 0; i < *n_etat; ++i) {
    out[i] = H * x[i];
  }
}

void flc_phi(int *n_etat, double *x, int *k, double *out, int *ierr) {
  double s = 0;
  int i;
  for (i = 0; i < *n_etat; ++i) {
    s = s + x[i] * x[i];
  }
  out[0] = 5 * s;
}

void flc_phi_x(int *n_etat, double *x, int *k, double *out, int *ierr) {
  int i;
  for (i = 0; i < *n_etat; ++i) {
    out[i] = 10 * x[i];
  }
}

/* The bound penalty of state x at step k (the library's fonctions.cpp):
 * added to a cost, or its derivative to a state gradient. */
typedef struct {
  int n;
  const double *lo, *hi, *alpha, *p;
  double c;
} Bounds;

static int adds(double term, double state) { return term > 0 || isnan(state); }

/* The shifted scaled upper-bound value d and lower-bound value e of state i. */
static void terms(const Bounds *b, const double *x, int k, int i, double *d, double *e) {
  const long at = (long)b->n * k + i;
  *d = (x[i] - b->hi[at]) / b->alpha[i] + b->p[i] / b->c;
  *e = (b->lo[at] - x[i]) / b->alpha[i] + b->p[b->n + i] / b->c;
}

static double penalised_cost(const Bounds *b, double cost, const double *x, int k) {
  int i;
  double d, e;
  for (i = 0; i < b->n; ++i) {
    terms(b, x, k, i, &d, &e);
    if (adds(d, x[i])) {
      cost = cost + (b->c / 2) * (d * d);
    }
    if (adds(e, x[i])) {
      cost = cost + (b->c / 2) * (e * e);
    }
  }
  return cost;
}

static void penalised_gradient(const Bounds *b, double *g, const double *x, int k) {
  int i;
  double d, e;
  for (i = 0; i < b->n; ++i) {
    terms(b, x, k, i, &d, &e);
    if (adds(d, x[i])) {
      g[i] = g[i] + (b->c * d) / b->alpha[i];
    }
    if (adds(e, x[i])) {
      g[i] = g[i] - (b->c * e) / b->alpha[i];
    }
  }
}

/* out[i] = sum_j m[rows * i + j] v[j] + add[i], the sum in order. */
static void transposed_product(double *out, const double *m, const double *v, const double *add,
                               int rows, int count) {
  int i, j;
  for (i = 0; i < count; ++i) {
    double sum = 0.0;
    for (j = 0; j < rows; ++j) {
      sum = sum + m[(long)rows * i + j] * v[j];
    }
    out[i] = sum + add[i];
  }
}

static void evaluate(int n, int c, int t, double *u, const double *x0, const Bounds *b, double *fi,
                     double *grd, double *etat, double *lambda, double *work, double *l) {
  int k, i, ierr = 0;
  double value;
  for (i = 0; i < n; ++i) {
    etat[i] = x0[i];
  }
  for (k = 0; k < t; ++k) {
    flc_f(&c, &n, u + (long)c * k, etat + (long)n * k, &k, etat + (long)n * (k + 1), &ierr);
  }
  *fi = 0.0;
  for (k = 0; k < t; ++k) {
    flc_L(&c, &n, u + (long)c * k, etat + (long)n * k, &k, &value, &ierr);
    *fi = *fi + penalised_cost(b, value, etat + (long)n * k, k);
  }
  flc_phi(&n, etat + (long)n * t, &t, &value, &ierr);
  *fi = *fi + penalised_cost(b, value, etat + (long)n * t, t);

  flc_phi_x(&n, etat + (long)n * t, &t, lambda + (long)n * t, &ierr);
  penalised_gradient(b, lambda + (long)n * t, etat + (long)n * t, t);
  for (k = t - 1; k >= 1; --k) {
    double *x = etat + (long)n * k;
    flc_L_x(&c, &n, u + (long)c * k, x, &k, l, &ierr);
    penalised_gradient(b, l, x, k);
    flc_f_x(&c, &n, u + (long)c * k, x, &k, work, &ierr);
    transposed_product(lambda + (long)n * k, work, lambda + (long)n * (k + 1), l, n, n);
  }
  for (k = 0; k < t; ++k) {
    flc_f_u(&c, &n, u + (long)c * k, etat + (long)n * k, &k, work, &ierr);
    flc_L_u(&c, &n, u + (long)c * k, etat + (long)n * k, &k, l, &ierr);
    transposed_product(grd + (long)c * k, work, lambda + (long)n * (k + 1), l, n, c);
  }
}

/* reps evaluations of the cost fi, its gradient grd (C x T) and the
 * trajectory etat (N x (T + 1)), as mvt_J_sc(u, x0, lo, hi, alpha, c, p)
 * gives them. */
void fl_J(int *n, int *c, int *t, double *u, double *x0, double *lo, double *hi, double *alpha,
          double *penalty, double *p, int *reps, double *fi, double *grd, double *etat) {
  const long states = (long)*n * (*t + 1);
  double *lambda = calloc((size_t)states, sizeof(double));
  double *work = calloc((size_t)*n * (size_t)*n, sizeof(double));
  double *l = calloc((size_t)*n, sizeof(double));
  const Bounds b = {*n, lo, hi, alpha, p, *penalty};
  int r;
  if (lambda != NULL && work != NULL && l != NULL) {
    for (r = 0; r < *reps; ++r) {
      evaluate(*n, *c, *t, u, x0, &b, fi, grd, etat, lambda, work, l);
    }
  }
  free(lambda);
  free(work);
  free(l);
}
