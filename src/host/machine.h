/* Platform macros shared by the library and the hosts that load it. */
#ifndef MIRVAST_HOST_MACHINE_H
#define MIRVAST_HOST_MACHINE_H

/* Names of the gateway interface carry a trailing underscore, as the
 * interpreter's own Fortran-style symbols do. */
#define C2F(name) name##_

/* Linkage of the gateway interface's records and services, seen from the
 * library.  On Windows they come by name from LibScilab.dll: the records as
 * imported data, the services through the import library; the host that
 * builds LibScilab.dll defines MVT_BUILDING_HOST to export them.  On Linux
 * they stay undefined in the library and come from the loading process. */
#if defined(_WIN32)
#if defined(MVT_BUILDING_HOST)
#define MVT_HOST_API __declspec(dllexport)
#define MVT_HOST_DATA __declspec(dllexport)
#else
#define MVT_HOST_API
#define MVT_HOST_DATA __declspec(dllimport)
#endif
#define MVT_EXPORT __declspec(dllexport)
/* Data that only the Linux build exports. */
#define MVT_EXPORT_DATA
#else
#define MVT_HOST_API
#define MVT_HOST_DATA
#define MVT_EXPORT __attribute__((visibility("default")))
#define MVT_EXPORT_DATA __attribute__((visibility("default")))
#endif

#endif
