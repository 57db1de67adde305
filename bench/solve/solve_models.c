/* The nonlinear problems of solve_models.sci as C routines for
 * mvt_setf_sc (linked with ilib_for_link): the pendulum, the Van der Pol
 * oscillator, the cart-pole, the car in a lane, the heated rod and the
 * fishing problem.  Jacobians are column-major, one row per component of
 * f: out[j + N * i] = d f_j / d x_i (and d f_j / d u_i for f_u). */
#include <math.h>

/* The sizes are fixed in the code: one control and two states, whatever *n_cmd and *n_etat say.
   *ierr is left as the caller set it. The factor 0.05 is half the time step of 0.1 used in
   sm_c_pend_f, so a new step means changing the literals in L, f and their derivatives together. */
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

/* One explicit Euler step: both components use the old state. out must not overlap x, because
   out[0] is written before x[0] is read again for the sine. From rest at angle 0 with u = 1 the
   result is [0, 0.1]. */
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
  /* Second row, first column: in column-major order the whole column for x[0] comes before the one
     for x[1]. */
  out[1] = -0.1 * cos(x[0]);
  out[2] = 0.1;
  out[3] = 1;
}

/* The final cost pulls the pendulum to rest at the horizontal, angle pi/2. It has no factor 1/2,
   hence the 20 in sm_c_pend_phi_x. At x = [0, 0] it is about 24.67, with gradient [-31.42, 0]. */
void sm_c_pend_phi(int *n_etat, double *x, int *k, double *out, int *ierr) {
  const double a = x[0] - M_PI / 2;
  out[0] = 10 * (a * a + x[1] * x[1]);
}

void sm_c_pend_phi_x(int *n_etat, double *x, int *k, double *out, int *ierr) {
  out[0] = 20 * (x[0] - M_PI / 2);
  out[1] = 20 * x[1];
}

/* Shared by the cost, the dynamics and all their derivatives, so changing it here keeps them
   consistent. */
static const double vdp_h = 0.05;

void sm_c_vdp_L(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  /* The division by 2 cancels the 2 from differentiating the squares, so the gradients below are
     plain h * u and h * x. */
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
  /* The damping term (1 - x0^2) x1 depends on both states, so it contributes to both columns of
     this row. At x = [2, 1] the row is [-0.25, 0.85]. */
  out[1] = vdp_h * (-2 * x[0] * x[1] - 1);
  out[2] = vdp_h;
  out[3] = 1 + vdp_h * (1 - x[0] * x[0]);
}

void sm_c_vdp_phi(int *n_etat, double *x, int *k, double *out, int *ierr) { out[0] = 0; }

void sm_c_vdp_phi_x(int *n_etat, double *x, int *k, double *out, int *ierr) {
  out[0] = 0;
  out[1] = 0;
}

/* Cart-pole swing-up (solve_models.sci states it): x = [p, theta, v, w],
 * u = force; the accelerations a, b of the frictionless cart-pole and
 * their derivatives in theta and w. */
static const double cp_m1 = 1.0, cp_m2 = 0.3, cp_l = 0.5, cp_g = 9.81, cp_h = 0.03;
/* Weights of the squared force in the running cost and of the final state error. Neither cost has
   a factor 1/2, so their gradients carry a 2. */
static const double cp_wu = 0.01, cp_wend = 50;

/* The suffixes _u, _th and _w mark partial derivatives. Position and linear velocity have none,
   since neither enters the accelerations. */
struct cp_accel {
  double a, a_u, a_th, a_w;
  double b, b_u, b_th, b_w;
};

/* Shared by f, f_u and f_x, so the step and its Jacobians come from the same formulas. With w = 0
   and u = 0, both theta = 0 and theta = pi are equilibria. There b_th is about -25.5 and +25.5:
   the pole hangs stably at 0 and is unstable upright at pi. */
static struct cp_accel cp_accelerations(double u, double th, double w) {
  const double s = sin(th), c = cos(th), w2 = w * w;
  /* The common denominator is at least cp_m1 = 1, so the divisions below cannot hit zero. It
     depends on theta alone, which is why only the theta derivatives need the quotient rule. */
  const double d = cp_m1 + cp_m2 * s * s, d_th = 2 * cp_m2 * s * c;
  const double na = cp_l * cp_m2 * s * w2 + u + cp_m2 * cp_g * c * s;
  /* c * c - s * s is the derivative of c * s. */
  const double na_th = cp_l * cp_m2 * c * w2 + cp_m2 * cp_g * (c * c - s * s);
  const double na_w = 2 * cp_l * cp_m2 * s * w;
  const double nb = -(cp_l * cp_m2 * c * s * w2 + u * c + (cp_m1 + cp_m2) * cp_g * s) / cp_l;
  const double nb_th =
      -(cp_l * cp_m2 * (c * c - s * s) * w2 - u * s + (cp_m1 + cp_m2) * cp_g * c) / cp_l;
  const double nb_w = -2 * cp_m2 * c * s * w;
  struct cp_accel r;
  r.a = na / d;
  r.a_u = 1 / d;
  r.a_th = na_th / d - na * d_th / (d * d);
  r.a_w = na_w / d;
  r.b = nb / d;
  r.b_u = -c / (cp_l * d);
  r.b_th = nb_th / d - nb * d_th / (d * d);
  r.b_w = nb_w / d;
  return r;
}

void sm_c_cart_L(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = cp_h * cp_wu * u[0] * u[0];
}

void sm_c_cart_L_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 2 * cp_h * cp_wu * u[0];
}

void sm_c_cart_L_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = out[1] = out[2] = out[3] = 0;
}

void sm_c_cart_f(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  const struct cp_accel r = cp_accelerations(u[0], x[1], x[3]);
  /* Positions advance with the old velocities (explicit Euler), so the force reaches p and theta
     only one step later. This is why the first two entries of sm_c_cart_f_u are zero. */
  out[0] = x[0] + cp_h * x[2];
  out[1] = x[1] + cp_h * x[3];
  out[2] = x[2] + cp_h * r.a;
  out[3] = x[3] + cp_h * r.b;
}

void sm_c_cart_f_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  const struct cp_accel r = cp_accelerations(u[0], x[1], x[3]);
  out[0] = 0;
  out[1] = 0;
  out[2] = cp_h * r.a_u;
  out[3] = cp_h * r.b_u;
}

void sm_c_cart_f_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  const struct cp_accel r = cp_accelerations(u[0], x[1], x[3]);
  int i;
  for (i = 0; i < 16; ++i) {
    out[i] = 0;
  }
  /* The identity comes from the x term of the Euler step. It must be written before the entries
     below, which add the step's own derivatives. */
  for (i = 0; i < 4; ++i) {
    out[i + 4 * i] = 1;
  }
  out[0 + 4 * 2] = cp_h;
  out[1 + 4 * 3] = cp_h;
  out[2 + 4 * 1] = cp_h * r.a_th;
  out[2 + 4 * 3] = cp_h * r.a_w;
  out[3 + 4 * 1] = cp_h * r.b_th;
  /* This entry lies on the diagonal and replaces the 1 stored above, so it has to include that 1
     itself. */
  out[3 + 4 * 3] = 1 + cp_h * r.b_w;
}

void sm_c_cart_phi(int *n_etat, double *x, int *k, double *out, int *ierr) {
  /* The angle is not wrapped: theta = -pi is also upright, but costs 50 * (2 pi)^2, about 1974,
     instead of 0. */
  const double e = x[1] - M_PI;
  out[0] = cp_wend * (x[0] * x[0] + e * e + x[2] * x[2] + x[3] * x[3]);
}

void sm_c_cart_phi_x(int *n_etat, double *x, int *k, double *out, int *ierr) {
  out[0] = 2 * cp_wend * x[0];
  out[1] = 2 * cp_wend * (x[1] - M_PI);
  out[2] = 2 * cp_wend * x[2];
  out[3] = 2 * cp_wend * x[3];
}

/* The car in a lane that opens: x = [s, y, psi, v], u = [a, omega]. */
static const double car_h = 0.1, car_y = 3.5, car_v = 10;
/* Weights on lateral offset, speed error, heading, acceleration and turn rate. The distance s is
   not weighted, so its gradient entry is zero. */
static const double car_wy = 1, car_wv = 0.5, car_wpsi = 2, car_wa = 0.5, car_wom = 5;

void sm_c_car_L(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  const double ey = x[1] - car_y, ev = x[3] - car_v;
  out[0] = car_h *
           (car_wy * ey * ey + car_wv * ev * ev + car_wpsi * x[2] * x[2] + car_wa * u[0] * u[0] +
            car_wom * u[1] * u[1]) /
           2;
}

void sm_c_car_L_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = car_h * car_wa * u[0];
  out[1] = car_h * car_wom * u[1];
}

void sm_c_car_L_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 0;
  out[1] = car_h * car_wy * (x[1] - car_y);
  out[2] = car_h * car_wpsi * x[2];
  out[3] = car_h * car_wv * (x[3] - car_v);
}

void sm_c_car_f(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  /* Both position updates use the old speed and heading, so u moves the car only from the next
     step on. */
  out[0] = x[0] + car_h * x[3] * cos(x[2]);
  out[1] = x[1] + car_h * x[3] * sin(x[2]);
  out[2] = x[2] + car_h * u[1];
  out[3] = x[3] + car_h * u[0];
}

void sm_c_car_f_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  int i;
  for (i = 0; i < 8; ++i) {
    out[i] = 0;
  }
  /* The controls act in crossed order: u[0] changes v, the last state, and u[1] changes psi, the
     third. Only 2 of the 4 x 2 entries are nonzero. */
  out[3 + 4 * 0] = car_h;
  out[2 + 4 * 1] = car_h;
}

void sm_c_car_f_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  int i;
  for (i = 0; i < 16; ++i) {
    out[i] = 0;
  }
  for (i = 0; i < 4; ++i) {
    out[i + 4 * i] = 1;
  }
  out[0 + 4 * 2] = -car_h * x[3] * sin(x[2]);
  out[0 + 4 * 3] = car_h * cos(x[2]);
  /* At v = 10 and psi = 0 this is 1: a heading error of 0.1 shifts y by 0.1 in one step. */
  out[1 + 4 * 2] = car_h * x[3] * cos(x[2]);
  out[1 + 4 * 3] = car_h * sin(x[2]);
}

void sm_c_car_phi(int *n_etat, double *x, int *k, double *out, int *ierr) { out[0] = 0; }

void sm_c_car_phi_x(int *n_etat, double *x, int *k, double *out, int *ierr) {
  out[0] = out[1] = out[2] = out[3] = 0;
}

/* The heated rod: 50 nodes, backward Euler f = M x + r M (u1 e_1 + u2 e_N),
 * M = (I + r K)^-1, computed at the first call. */
#define HEAT_NODES 50
/* The 50 nodes are interior points, so the rod has 51 intervals. The two controls act as the
   values just beyond its ends. */
static const double heat_h = 0.01, heat_dz = 1.0 / (HEAT_NODES + 1), heat_wu = 1e-3, heat_wend = 5;
static double heat_M[HEAT_NODES * HEAT_NODES]; /* column-major: heat_M[i + N j] = M_ij */
static int heat_ready = 0;

/* Here 0.01 * 51^2 = 26.01. */
static double heat_r(void) { return heat_h / (heat_dz * heat_dz); }

/* Column j of (I + r K)^-1 by the tridiagonal (Thomas) algorithm. */
static void heat_column(int j) {
  /* The diagonal is 53.02 and its neighbours are -26.01. The matrix is strictly diagonally
     dominant, so elimination needs no pivoting: c[i] stays between -1 and 0, and denom above 1 + r
     = 27.01. */
  const double r = heat_r(), diag = 1 + 2 * r, off = -r;
  double c[HEAT_NODES], d[HEAT_NODES];
  int i;
  c[0] = off / diag;
  d[0] = (j == 0 ? 1.0 : 0.0) / diag;
  /* Forward elimination: each row needs the c and d of the row before. c[0] is about -0.491,
     giving denom about 40.26 and c[1] about -0.646. */
  for (i = 1; i < HEAT_NODES; ++i) {
    const double denom = diag - off * c[i - 1];
    c[i] = off / denom;
    d[i] = ((j == i ? 1.0 : 0.0) - off * d[i - 1]) / denom;
  }
  heat_M[HEAT_NODES - 1 + HEAT_NODES * j] = d[HEAT_NODES - 1];
  /* Back substitution runs upwards from the last node, since each entry needs the one below it in
     the same column. */
  for (i = HEAT_NODES - 2; i >= 0; --i) {
    heat_M[i + HEAT_NODES * j] = d[i] - c[i] * heat_M[i + 1 + HEAT_NODES * j];
  }
}

/* f, f_u and f_x each call this before reading heat_M, so they can be called in any order. The
   flag is set only once all columns are filled. */
static void heat_setup(void) {
  int j;
  if (heat_ready) {
    return;
  }
  for (j = 0; j < HEAT_NODES; ++j) {
    heat_column(j);
  }
  heat_ready = 1;
}

/* Plain sum of squared distances from the target value 1. The callers multiply by heat_dz to
   approximate an integral along the rod. */
static double heat_misfit(const double *x) {
  double sum = 0;
  int j;
  for (j = 0; j < HEAT_NODES; ++j) {
    sum += (x[j] - 1) * (x[j] - 1);
  }
  return sum;
}

void sm_c_heat_L(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = heat_h * (heat_dz * heat_misfit(x) + heat_wu * (u[0] * u[0] + u[1] * u[1])) / 2;
}

void sm_c_heat_L_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = heat_h * heat_wu * u[0];
  out[1] = heat_h * heat_wu * u[1];
}

void sm_c_heat_L_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  int j;
  for (j = 0; j < HEAT_NODES; ++j) {
    out[j] = heat_h * heat_dz * (x[j] - 1);
  }
}

void sm_c_heat_f(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  const double r = heat_r();
  int i, j;
  heat_setup();
  /* This loop assigns and the next one accumulates, so it must run first to clear old contents of
     out. Only the first and last columns of M appear, because the controls enter at the end nodes.
     With x = 1 everywhere and both controls 1, f returns 1 everywhere up to rounding, so the
     target can be held. */
  for (i = 0; i < HEAT_NODES; ++i) {
    out[i] = r * (heat_M[i] * u[0] + heat_M[i + HEAT_NODES * (HEAT_NODES - 1)] * u[1]);
  }
  for (j = 0; j < HEAT_NODES; ++j) {
    for (i = 0; i < HEAT_NODES; ++i) {
      out[i] += heat_M[i + HEAT_NODES * j] * x[j];
    }
  }
}

void sm_c_heat_f_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  const double r = heat_r();
  int i;
  heat_setup();
  for (i = 0; i < HEAT_NODES; ++i) {
    out[i] = r * heat_M[i];
    out[i + HEAT_NODES] = r * heat_M[i + HEAT_NODES * (HEAT_NODES - 1)];
  }
}

void sm_c_heat_f_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  int i;
  heat_setup();
  /* f is linear in x, so its Jacobian is M itself, the same at every step; both use the same
     column-major layout. */
  for (i = 0; i < HEAT_NODES * HEAT_NODES; ++i) {
    out[i] = heat_M[i];
  }
}

void sm_c_heat_phi(int *n_etat, double *x, int *k, double *out, int *ierr) {
  out[0] = heat_wend * heat_dz * heat_misfit(x);
}

void sm_c_heat_phi_x(int *n_etat, double *x, int *k, double *out, int *ierr) {
  int j;
  for (j = 0; j < HEAT_NODES; ++j) {
    /* The factor 2 stays here because sm_c_heat_phi, unlike sm_c_heat_L, does not halve the
       misfit. */
    out[j] = 2 * heat_wend * heat_dz * (x[j] - 1);
  }
}

/* Lotka-Volterra fishing: x = [prey, predators], u = effort. */
static const double fish_h = 0.006, fish_c1 = 0.4, fish_c2 = 0.2, fish_wu = 0.1;

void sm_c_fish_L(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  const double e1 = x[0] - 1, e2 = x[1] - 1;
  /* No halving here, so the gradients below keep their factor 2. The target [1, 1] is also the
     equilibrium without fishing: there sm_c_fish_f with u = 0 returns x unchanged. */
  out[0] = fish_h * (e1 * e1 + e2 * e2 + fish_wu * u[0] * u[0]);
}

void sm_c_fish_L_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 2 * fish_h * fish_wu * u[0];
}

void sm_c_fish_L_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = 2 * fish_h * (x[0] - 1);
  out[1] = 2 * fish_h * (x[1] - 1);
}

void sm_c_fish_f(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  out[0] = x[0] + fish_h * (x[0] - x[0] * x[1] - fish_c1 * x[0] * u[0]);
  out[1] = x[1] + fish_h * (-x[1] + x[0] * x[1] - fish_c2 * x[1] * u[0]);
}

void sm_c_fish_f_u(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  /* The effort multiplies the populations, so this Jacobian depends on x, and fishing has no
     effect on a population at zero. */
  out[0] = -fish_h * fish_c1 * x[0];
  out[1] = -fish_h * fish_c2 * x[1];
}

void sm_c_fish_f_x(int *n_cmd, int *n_etat, double *u, double *x, int *k, double *out, int *ierr) {
  /* The product x0 * x1 enters the two components with opposite signs. At x = [1, 1] and u = 0 the
     four entries are 1, 0.006, -0.006 and 1. */
  out[0] = 1 + fish_h * (1 - x[1] - fish_c1 * u[0]);
  out[1] = fish_h * x[1];
  out[2] = -fish_h * x[0];
  out[3] = 1 + fish_h * (-1 + x[0] - fish_c2 * u[0]);
}

void sm_c_fish_phi(int *n_etat, double *x, int *k, double *out, int *ierr) { out[0] = 0; }

void sm_c_fish_phi_x(int *n_etat, double *x, int *k, double *out, int *ierr) {
  out[0] = 0;
  out[1] = 0;
}
