/* The interpreter's gateway interface, as the library is built against it. */
#ifndef MIRVAST_HOST_STACK_C_H
#define MIRVAST_HOST_STACK_C_H

#include "interf/stack1.h"
#include "machine.h"
#include "stack-def.h"

/* Address of the real value at data position l (counted from 1). */
#define stk(l) (&C2F(stack).Stk[(l)-1])

/* Address of the byte at data position l (counted from 1). */
#define cstk(l) (((char *)C2F(stack).Stk) + (l)-1)

#endif
