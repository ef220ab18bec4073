#include "core/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void FreedMemory::giveBack()
{
#if defined(__GLIBC__)
    // Every thread's heap, the pages between chunks still in use too.
    malloc_trim(0);
#endif
}
