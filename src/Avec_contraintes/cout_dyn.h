// The optimal-control core: cost, adjoint gradient and scaled bound values.
#ifndef MIRVAST_COUT_DYN_H
#define MIRVAST_COUT_DYN_H

#include "../host/machine.h"

extern "C" {

// First interpreter variable position the callback bridge may use.
MVT_EXPORT_DATA extern int BeginVar;

// Simulates the trajectory, sums the penalised cost into *FI and the
// gradient with respect to every control into grd.  With last == 1 it
// releases its work arrays instead and touches nothing else.
MVT_EXPORT void J_sc_GRAD(double *cmdt, int *n_pas, int *n_cmd, int *n_etat, double *init_etat,
                          double *etatinf, double *etatsup, double *alpha, double c, double *p,
                          double *etat, double *grd, double *FI, int last);

// Simulates the trajectory and writes the scaled bound values of every
// step into Th.  last has no effect.
MVT_EXPORT void THETA(double *cmdt, int *n_pas, int *n_cmd, int *n_etat, double *init_etat,
                      double *etatinf, double *etatsup, double *alpha, double *etat, double *Th,
                      int last);
}

// Positions above those of the requests' own arguments and results.
constexpr int first_bridge_position_J = 11;
constexpr int first_bridge_position_T = 8;

#endif
