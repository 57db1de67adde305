#include "cout_dyn.h"

#include <climits>
#include <cstddef>
#include <new>

#include "fonctions.h"
#include "utils.h"

extern "C" {
MVT_EXPORT_DATA int BeginVar = 0;
}

namespace {

// Work arrays of J_sc_GRAD and their capacities, in doubles.  They persist
// between evaluations, only grow, and are freed by a release.
double *lambda = nullptr;
double *gf_etat = nullptr;
double *gf_cmd = nullptr;
double *gC_cmd = nullptr;
double *l = nullptr;
int o_lambda = 0;
int o_gf_etat = 0;
int o_gf_cmd = 0;
int o_gC_cmd = 0;
int o_l = 0;

// a * b as an int request; a product that does not fit cannot be held.
int request_of(long long a, long long b) {
  const long long product = a * b;  // both factors fit an int: no overflow
  if (product > INT_MAX) {
    throw std::bad_alloc();
  }
  return static_cast<int>(product);
}

// Grows one work array; throws when the storage could not be obtained.
void grow(double **array, int request, int *capacity) {
  allocdouble(array, request, capacity);
  if (request > 0 && *capacity < request) {
    throw std::bad_alloc();
  }
}

void grow_work_arrays(int n, int ncmd, int npas) {
  grow(&lambda, request_of(n, static_cast<long long>(npas) + 1), &o_lambda);
  grow(&gf_etat, request_of(n, n), &o_gf_etat);
  grow(&gf_cmd, request_of(n, ncmd), &o_gf_cmd);
  grow(&gC_cmd, ncmd, &o_gC_cmd);
  grow(&l, n, &o_l);
}

void release_work_arrays() {
  net(&lambda);
  o_lambda = 0;
  net(&gf_etat);
  o_gf_etat = 0;
  net(&gf_cmd);
  o_gf_cmd = 0;
  net(&gC_cmd);
  o_gC_cmd = 0;
  net(&l);
  o_l = 0;
}

// Column k of an array with rows entries per column.
double *column(double *array, int rows, int k) {
  return array + static_cast<std::ptrdiff_t>(rows) * k;
}

const double *column(const double *array, int rows, int k) {
  return array + static_cast<std::ptrdiff_t>(rows) * k;
}

void set_zero(double *array, std::ptrdiff_t count) {
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    array[i] = 0.0;
  }
}

void copy_initial_state(const double *init_etat, double *etat, int n) {
  for (int i = 0; i < n; ++i) {
    etat[i] = init_etat[i];
  }
}

// x_{k+1} = f(u_k, x_k, k) for k = 0..T-1.
void simulate(double *cmdt, int *n_pas, int *n_cmd, int *n_etat, double *etat) {
  for (int k = 0; k < *n_pas; ++k) {
    f_sc(column(cmdt, *n_cmd, k), column(etat, *n_etat, k), &k, column(etat, *n_etat, k + 1), n_cmd,
         n_etat);
  }
}

// Products with the transpose of a Jacobian, column by column.  Each sum
// runs over j = 0..N-1 in increasing order and is rounded to a double after
// every addition, exactly as one sum at a time would be (the product of the
// two factors does not depend on their order); eight columns are summed side
// by side only so that their additions need not wait for one another.

// out[i] = out[i] + sum_j m[N*i + j] * v[j], then out[i] = out[i] + add[i],
// for i = 0..count-1; m is N x count, column-major.
void add_transposed_product(double *out, const double *m, const double *v, const double *add, int n,
                            int count) {
  constexpr int side_by_side = 8;
  int i = 0;
  for (; i + side_by_side <= count; i += side_by_side) {
    const double *c[side_by_side];
    double s[side_by_side];
    for (int q = 0; q < side_by_side; ++q) {
      c[q] = column(m, n, i + q);
      s[q] = out[i + q];
    }
    for (int j = 0; j < n; ++j) {
      for (int q = 0; q < side_by_side; ++q) {
        s[q] = s[q] + c[q][j] * v[j];
      }
    }
    for (int q = 0; q < side_by_side; ++q) {
      out[i + q] = s[q] + add[i + q];
    }
  }
  for (; i < count; ++i) {
    const double *c0 = column(m, n, i);
    double s0 = out[i];
    for (int j = 0; j < n; ++j) {
      s0 = s0 + c0[j] * v[j];
    }
    out[i] = s0 + add[i];
  }
}

// lambda_k += A_k^T lambda_{k+1} + l_k: entry N*i + j of A_k is the
// derivative of next-state component j with respect to state component i.
void backward_step(int n, int k) {
  add_transposed_product(column(lambda, n, k), gf_etat, column(lambda, n, k + 1), l, n, n);
}

// grd_k += B_k^T lambda_{k+1} + the control gradient of the running cost.
void gradient_step(int n, int ncmd, int k, double *grd) {
  add_transposed_product(column(grd, ncmd, k), gf_cmd, column(lambda, n, k + 1), gC_cmd, n, ncmd);
}

}  // namespace

extern "C" void J_sc_GRAD(double *cmdt, int *n_pas, int *n_cmd, int *n_etat, double *init_etat,
                          double *etatinf, double *etatsup, double *alpha, double c, double *p,
                          double *etat, double *grd, double *FI, int last) {
  const int npas = *n_pas;
  const int n = *n_etat;
  const int ncmd = *n_cmd;
  if (last == 1) {
    release_work_arrays();
    return;
  }

  grow_work_arrays(n, ncmd, npas);
  BeginVar = first_bridge_position_J;

  copy_initial_state(init_etat, etat, n);
  simulate(cmdt, n_pas, n_cmd, n_etat, etat);

  double cout = 0.0;
  *FI = 0.0;
  for (int k = 0; k < npas; ++k) {
    L_sc(column(cmdt, ncmd, k), column(etat, n, k), &k, etatinf, etatsup, alpha, c, p, &cout, n_cmd,
         n_etat);
    *FI = *FI + cout;
  }
  int final_step = npas;
  phi_sc(column(etat, n, npas), &final_step, etatinf, etatsup, alpha, c, p, &cout, n_etat);
  *FI = *FI + cout;

  set_zero(lambda, static_cast<std::ptrdiff_t>(n) * (npas + 1LL));
  phi_sc_etat(column(etat, n, npas), &final_step, etatinf, etatsup, alpha, c, p,
              column(lambda, n, npas), n_etat);
  for (int k = npas - 1; k >= 1; --k) {
    L_sc_etat(column(cmdt, ncmd, k), column(etat, n, k), &k, etatinf, etatsup, alpha, c, p, l,
              n_cmd, n_etat);
    f_sc_etat(column(cmdt, ncmd, k), column(etat, n, k), &k, gf_etat, n_cmd, n_etat);
    backward_step(n, k);
  }

  set_zero(grd, static_cast<std::ptrdiff_t>(ncmd) * npas);
  for (int k = 0; k < npas; ++k) {
    f_sc_cmd(column(cmdt, ncmd, k), column(etat, n, k), &k, gf_cmd, n_cmd, n_etat);
    L_sc_cmd(column(cmdt, ncmd, k), column(etat, n, k), &k, etatinf, etatsup, alpha, c, p, gC_cmd,
             n_cmd, n_etat);
    gradient_step(n, ncmd, k, grd);
  }
}

extern "C" void THETA(double *cmdt, int *n_pas, int *n_cmd, int *n_etat, double *init_etat,
                      double *etatinf, double *etatsup, double *alpha, double *etat, double *Th,
                      int /*last*/) {
  const int npas = *n_pas;
  const int n = *n_etat;
  BeginVar = first_bridge_position_T;
  copy_initial_state(init_etat, etat, n);
  simulate(cmdt, n_pas, n_cmd, n_etat, etat);
  for (int k = 0; k <= npas; ++k) {
    const double *x = column(etat, n, k);
    const double *sup = column(etatsup, n, k);
    const double *inf = column(etatinf, n, k);
    double *block = column(Th, 2 * n, k);
    for (int i = 0; i < n; ++i) {
      block[i] = (x[i] - sup[i]) / alpha[i];
      block[n + i] = (inf[i] - x[i]) / alpha[i];
    }
  }
}
