// Entry functions of the four interpreter-visible functions.
#ifndef MIRVAST_MVT_INT_SC_H
#define MIRVAST_MVT_INT_SC_H

#include "../host/machine.h"

extern "C" {
MVT_EXPORT int interfaceJ_sc(char *fname);
MVT_EXPORT int interfaceT_sc(char *fname);
MVT_EXPORT int interfaceSetf_sc(char *fname);
MVT_EXPORT int interfacewashup_sc(char *fname);
}

#endif
