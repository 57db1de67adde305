/* The services of the interpreter's gateway interface.  Integers go by
 * address; the last argument, a string length, goes by value.  A zero
 * result means the interpreter has reported the failure itself. */
#ifndef MIRVAST_HOST_INTERF_STACK1_H
#define MIRVAST_HOST_INTERF_STACK1_H

#include <stddef.h>

#include "../machine.h"
#include "../mex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Non-zero when the number of inputs lies in *imin..*imax. */
MVT_HOST_API int C2F(checkrhs)(char *fname, int *imin, int *imax, unsigned long fname_len);

/* Non-zero when the number of outputs asked for lies in *imin..*imax. */
MVT_HOST_API int C2F(checklhs)(char *fname, int *imin, int *imax, unsigned long fname_len);

/* Takes input *number as type "d" (real matrix) or "c" (string): rows *m,
 * columns *n, data position *lr. */
MVT_HOST_API int C2F(getrhsvar)(int *number, char *type, int *m, int *n, int *lr,
                                unsigned long type_len);

/* Creates a real *m x *n variable at position *number, replacing any
 * there, without moving lower positions; sets its data position *lr. */
MVT_HOST_API int C2F(createvar)(int *number, char *type, int *m, int *n, int *lr,
                                unsigned long type_len);

/* Runs the function name on the *mrhs variables from position *ifirst,
 * asking *mlhs outputs.  On success output 1 is at *ifirst and its values
 * start at the data position the input at *ifirst had. */
MVT_HOST_API int C2F(scistring)(int *ifirst, char *name, int *mlhs, int *mrhs,
                                unsigned long name_len);

/* Reports error number iv with a printf-style message. */
MVT_HOST_API int Scierror(int iv, const char *fmt, ...);

/* Runs entry function F under name, then hands back as output j the
 * variable at position lhsvar[j - 1], for each output asked for. */
MVT_HOST_API int sci_gateway(char *name, GT F);

/* Optional services.  A host need not offer them; the library asks for
 * them only when they are present.
 *
 * mvt_varinfo_: describes the variable at *position: its type code ('d'
 * for a real matrix, another letter for anything else), rows and columns.
 * Zero when nothing is at that position.  The library uses it to check the
 * first output of a model function before reading its values. */
MVT_HOST_OPTIONAL int C2F(mvt_varinfo)(int *position, char *type, int *m, int *n);

/* mvt_allocation_hook_: asked before the library obtains or enlarges work
 * storage of the given number of bytes; zero refuses the allocation. */
MVT_HOST_OPTIONAL int C2F(mvt_allocation_hook)(size_t bytes);

#ifdef __cplusplus
}
#endif

#endif
