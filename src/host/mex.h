/* The row type of a gateway table. */
#ifndef MIRVAST_HOST_MEX_H
#define MIRVAST_HOST_MEX_H

#ifdef __cplusplus
extern "C" {
#endif

/* An entry function, declared without parameters; every entry function
 * actually takes its interpreter-visible name (char *) and returns int. */
typedef int (*GT)();

/* The wrapper that runs an entry function under a name. */
typedef int (*Myinterfun)(char *, GT);

typedef struct table_struct {
  Myinterfun f; /* wrapper */
  GT F;         /* entry function */
  char *name;   /* interpreter-visible name */
} GenericTable;

#ifdef __cplusplus
}
#endif

#endif
