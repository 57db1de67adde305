/* The records of the interpreter's gateway interface. */
#ifndef MIRVAST_HOST_STACK_DEF_H
#define MIRVAST_HOST_STACK_DEF_H

#include "machine.h"

/* Capacity of the value store, in doubles.  Every host defines stack_ with
 * exactly this size. */
#define vsiz 16777216

/* Number of variable positions a call may use. */
#define intersiz 60

#ifdef __cplusplus
extern "C" {
#endif

/* The value store.  Value j of a real variable at data position l is
 * Stk[l - 1 + j]; a string starts at byte l - 1 and ends with a zero byte. */
typedef struct {
  double Stk[vsiz];
} STACK_struct;

/* Descriptions of the current call's variables.  The library only writes
 * lhsvar[j - 1], the position handed back as output j. */
typedef struct {
  int nbvars;
  int iwhere[intersiz];
  int nbrows[intersiz];
  int nbcols[intersiz];
  int itflag[intersiz];
  int ntypes[intersiz];
  int lad[intersiz];
  int ladc[intersiz];
  int lhsvar[intersiz];
} INTERSCI_struct;

/* The shared call record: fin is the requested function's index from 1,
 * rhs the number of inputs, lhs the number of outputs asked for. */
typedef struct {
  int sym;
  int syn[6];
  int char1;
  int fin;
  int fun;
  int lhs;
  int rhs;
  int ran[2];
  int comp[3];
} COM_struct;

MVT_HOST_DATA extern STACK_struct C2F(stack);
MVT_HOST_DATA extern INTERSCI_struct C2F(intersci);
MVT_HOST_DATA extern COM_struct C2F(com);

#ifdef __cplusplus
}
#endif

#endif
