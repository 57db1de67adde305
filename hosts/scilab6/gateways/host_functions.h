// The host's own Scilab functions, beside the library's four: their
// gateways, which addinter's entry (functions.cpp) registers by name with
// the four.  Each is a GW_C_FUNC, with the parameter types of Scilab's
// installed headers: plain pointers in Scilab 6, pointers to distinct
// structs from Scilab 2024 on.
#ifndef MIRVAST_SCILAB6_HOST_FUNCTIONS_H
#define MIRVAST_SCILAB6_HOST_FUNCTIONS_H

extern "C" {
#include "c_gateway_prototype.h"
}

namespace mvt_scilab6 {

// mvt_model_sc: what a model name stands for, or a linked routine run in a
// role (model_gateway.cpp).
int model_gateway(scilabEnv env, int nin, scilabVar *in, int nopt, scilabOpt opt, int nout,
                  scilabVar *out);

// mvt_model_sc([], table): whether the inputs ask for one of the host's
// tables, and that table, in[1] naming it (tables.cpp).
bool is_table_request(int nin, scilabVar *in);
int table_request(scilabVar *in, int nout, scilabVar *out);

// mvt_lbfgsb_sc: one step of L-BFGS-B in reverse communication (lbfgsb.cpp).
int lbfgsb_gateway(scilabEnv env, int nin, scilabVar *in, int nopt, scilabOpt opt, int nout,
                   scilabVar *out);

// Ends every solve of mvt_lbfgsb_sc and frees its work arrays: what
// mvt_washup_sc does beside the library's own washup (functions.cpp).
void release_lbfgsb_solves();

// mvt_failure_sc: the latest model function's failure (failure_gateway.cpp).
int failure_gateway(scilabEnv env, int nin, scilabVar *in, int nopt, scilabOpt opt, int nout,
                    scilabVar *out);

// mvt_ipm_sc: the interior-point solve of the whole trajectory
// (ipm_gateway.cpp).
int ipm_gateway(scilabEnv env, int nin, scilabVar *in, int nopt, scilabOpt opt, int nout,
                scilabVar *out);

}  // namespace mvt_scilab6

#endif
