/* The services of the interpreter's gateway interface.  Integers go by
 * address; the last argument, a string length, goes by value.  A zero
 * result means the interpreter has reported the failure itself. */
#ifndef MIRVAST_HOST_INTERF_STACK1_H
#define MIRVAST_HOST_INTERF_STACK1_H

#include <stddef.h>

#if defined(_WIN32)
#include <windows.h>
#endif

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

/* Optional services.  A host need not offer them; the library looks them
 * up and uses them only when they are present.
 *
 * mvt_varinfo_: describes the variable at *position: its type code ('d'
 * for a real matrix, another letter for anything else), rows and columns.
 * Zero when nothing is at that position.  The library uses it to check the
 * first output of a model function before reading its values.
 *
 * mvt_allocation_hook_: asked before the library obtains or enlarges work
 * storage of the given number of bytes; zero refuses the allocation. */
typedef int (*mvt_varinfo_service)(int *position, char *type, int *m, int *n);
typedef int (*mvt_allocation_hook_service)(size_t bytes);

#if defined(MVT_BUILDING_HOST) || defined(_WIN32)
/* A host that offers them defines them; on Windows the library never
 * imports them, it looks them up in LibScilab.dll by name. */
MVT_HOST_API int C2F(mvt_varinfo)(int *position, char *type, int *m, int *n);
MVT_HOST_API int C2F(mvt_allocation_hook)(size_t bytes);
#else
/* Weak references: null when the process defines no such service. */
__attribute__((weak)) int C2F(mvt_varinfo)(int *position, char *type, int *m, int *n);
__attribute__((weak)) int C2F(mvt_allocation_hook)(size_t bytes);
#endif

#if defined(_WIN32)
static inline void (*mvt_host_service(const char *name))(void) {
  HMODULE host = GetModuleHandleA("LibScilab.dll");
  return host ? (void (*)(void))GetProcAddress(host, name) : 0;
}
#define MVT_OPTIONAL_SERVICE(type, name) ((type)mvt_host_service(#name "_"))
#else
#define MVT_OPTIONAL_SERVICE(type, name) (&C2F(name))
#endif

/* The optional services, or null. */
#define MVT_VARINFO_SERVICE() MVT_OPTIONAL_SERVICE(mvt_varinfo_service, mvt_varinfo)
#define MVT_ALLOCATION_HOOK_SERVICE() \
  MVT_OPTIONAL_SERVICE(mvt_allocation_hook_service, mvt_allocation_hook)

#ifdef __cplusplus
}
#endif

#endif
