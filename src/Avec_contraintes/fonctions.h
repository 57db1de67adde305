// The eight model quantities, obtained from the user's interpreter functions
// through the callback bridge; the cost and state-gradient functions add the
// augmented-Lagrangian penalty of the state bounds.
#ifndef MIRVAST_FONCTIONS_H
#define MIRVAST_FONCTIONS_H

#include "../host/machine.h"

// Length of a registry entry: up to 24 characters and a terminating zero.
constexpr int registry_name_size = 25;

extern "C" {

// Registry: the names of the user's eight interpreter functions.
MVT_EXPORT_DATA extern char L_name[registry_name_size];
MVT_EXPORT_DATA extern char L_cmd_name[registry_name_size];
MVT_EXPORT_DATA extern char L_etat_name[registry_name_size];
MVT_EXPORT_DATA extern char f_name[registry_name_size];
MVT_EXPORT_DATA extern char f_cmd_name[registry_name_size];
MVT_EXPORT_DATA extern char f_etat_name[registry_name_size];
MVT_EXPORT_DATA extern char phi_name[registry_name_size];
MVT_EXPORT_DATA extern char phi_etat_name[registry_name_size];

// Also declared by the core's header, which defines it.
MVT_EXPORT_DATA extern int BeginVar;  // NOLINT(readability-redundant-declaration)

// Dynamics and its Jacobians (N x N and N x C, column-major, one row per
// component of f), passed on unchanged.
MVT_EXPORT void f_sc(double *cmd, double *etat, int *temps, double *res, int *n_cmd, int *n_etat);
MVT_EXPORT void f_sc_etat(double *cmd, double *etat, int *temps, double *res, int *n_cmd,
                          int *n_etat);
MVT_EXPORT void f_sc_cmd(double *cmd, double *etat, int *temps, double *res, int *n_cmd,
                         int *n_etat);

// Running cost and its gradients; the cost and state gradient are penalised.
MVT_EXPORT void L_sc(double *cmd, double *etat, int *temps, double *etatinf, double *etatsup,
                     double *alpha, double c, double *p, double *res, int *n_cmd, int *n_etat);
MVT_EXPORT void L_sc_cmd(double *cmd, double *etat, int *temps, double *etatinf, double *etatsup,
                         double *alpha, double c, double *p, double *res, int *n_cmd, int *n_etat);
MVT_EXPORT void L_sc_etat(double *cmd, double *etat, int *temps, double *etatinf, double *etatsup,
                          double *alpha, double c, double *p, double *res, int *n_cmd, int *n_etat);

// Final cost and its state gradient, both penalised.
MVT_EXPORT void phi_sc(double *etat, int *temps, double *etatinf, double *etatsup, double *alpha,
                       double c, double *p, double *res, int *n_etat);
MVT_EXPORT void phi_sc_etat(double *etat, int *temps, double *etatinf, double *etatsup,
                            double *alpha, double c, double *p, double *res, int *n_etat);

// The callback bridge: runs the interpreter function fct on (cmd, etat,
// temps), respectively (etat, temps), placed from position begin on, and
// copies the first *n_res values of its first output into res.
MVT_EXPORT int sciex3_sc(char *fct, int begin, double *cmd, double *etat, int *temps, double *res,
                         int *n_cmd, int *n_etat, int *n_res);
MVT_EXPORT int sciex2_sc(char *fct, int begin, double *etat, int *temps, double *res, int *n_etat,
                         int *n_res);
}

#endif
