// Every variable of the Scilab 6 host that lives as long as the process,
// where it is defined and who may change it.  Everything else is per
// request (interface/request.h: a Request and what it holds ends with the
// call of mvt_J_sc, mvt_T_sc, mvt_setf_sc or mvt_washup_sc) or per call of
// a gateway.  Scilab runs one interpreter thread: none of these is shared
// between threads.
//
// The rooms: interface/ (the records and services the library is written
// against, the value store, the request), model/ (what a model name stands
// for, its call, the failure record; it knows no request) and gateways/
// (the Scilab functions and their registration).  Includes run from
// gateways/ to interface/ to model/, and from each to this header, which
// includes nothing of ours.
#ifndef MIRVAST_SCILAB6_STATE_H
#define MIRVAST_SCILAB6_STATE_H

#include <vector>

namespace mvt_scilab6 {

struct Request;
struct Failure;
class ParameterRecord;
struct ResolutionCache;
class SolvePool;

// The library's records stack_, intersci_ and com_ (interface/services.cpp,
// C names, declared by src/host/stack-def.h): the value store and the call
// records.  Written by the library, by the services (interface/) and, for
// com_ and intersci_.lhsvar, by the request's scope, which puts them back
// when a request ends.

// The request under way, the innermost when a model function's call of a
// function of ours nests one in another; null outside the gateways
// (interface/request.cpp).  Changed by RequestScope only.
extern Request *current;

// The library's eight registry buffers, indexed by role (the role table's
// registry_buffer names them), found in libmirvast.so when addinter
// registers the functions (interface/request.cpp).  Set once by
// find_registry_entries; read by the model service to tell a role.
extern const char *registry_entries[];

// The failure of the latest model function the host ran (model/failure.cpp).
// Written by the model layer when a function or routine fails and, when a
// solve of mvt_ipm_sc ends, set to the solve's first failure (which the
// model adapter keeps for the solve); forgotten by the gateways at the
// start of each request and before each call of the model service and of
// mvt_model_sc; read by mvt_failure_sc.
extern Failure failure;

// The parameters of each role's model function, given as
// list("name", p1, ...) in place of its name (model/parameters.cpp).
// Replaced by mvt_setf_sc when the library took the names (the roles given
// a plain name get none), forgotten by mvt_washup_sc when the library's
// washup succeeds (gateways/functions.cpp); read by the model service.
extern ParameterRecord model_parameters;

// What model names stood for, kept from one request to the next
// (model/target.cpp): per role the name, its wide form, Scilab's variable
// of it and the function of that name in a library, and the table of
// Scilab's libraries that answer holds for, each library held.  Changed by
// ModelTargets::of when a request resolves a name (the answers from the
// libraries are dropped when the table differs) and emptied by
// forget_resolutions (mvt_washup_sc).
extern ResolutionCache resolution_cache;

// The copy of a routine's control, state and parameter inputs, grown as
// needed and kept (model/call.cpp).  Used by call_routine only, within one call.
extern std::vector<double> routine_inputs_copy;

// The work arrays of the L-BFGS-B solves under way (gateways/lbfgsb.cpp).
// Changed by mvt_lbfgsb_sc; emptied by mvt_washup_sc (gateways/functions.cpp)
// through release_lbfgsb_solves.
extern SolvePool lbfgsb_solves;
// (Beside it, flush_fortran_output keeps libgfortran's flush routine,
// looked up once and never changed.)

}  // namespace mvt_scilab6

#endif
