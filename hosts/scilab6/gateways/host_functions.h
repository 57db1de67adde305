// The host's own Scilab functions, beside the library's four: their
// gateways, which addinter's entry (functions.cpp) registers by name with
// the four.  The parameter types are those of Scilab's GW_C_FUNC
// (scilabEnv, scilabVar and scilabOpt), spelled without its headers.
#ifndef MIRVAST_SCILAB6_HOST_FUNCTIONS_H
#define MIRVAST_SCILAB6_HOST_FUNCTIONS_H

namespace mvt_scilab6 {

// mvt_model_sc: what a model name stands for, or a linked routine run in a
// role (model_gateway.cpp).
int model_gateway(void *env, int nin, int **in, int nopt, int *opt, int nout, int **out);

// mvt_lbfgsb_sc: one step of L-BFGS-B in reverse communication (lbfgsb.cpp).
int lbfgsb_gateway(void *env, int nin, int **in, int nopt, int *opt, int nout, int **out);

// Ends every solve of mvt_lbfgsb_sc and frees its work arrays: what
// mvt_washup_sc does beside the library's own washup (functions.cpp).
void release_lbfgsb_solves();

// mvt_failure_sc: the latest model function's failure (failure_gateway.cpp).
int failure_gateway(void *env, int nin, int **in, int nopt, int *opt, int nout, int **out);

// mvt_ipm_sc: the interior-point solve of the whole trajectory
// (ipm_gateway.cpp).
int ipm_gateway(void *env, int nin, int **in, int nopt, int *opt, int nout, int **out);

}  // namespace mvt_scilab6

#endif
