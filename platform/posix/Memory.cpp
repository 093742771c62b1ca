#include "platform/Memory.h"

#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace lexor::platform {

void returnFreedMemory()
{
    // glibc keeps the small blocks of many rows for reuse. malloc_trim
    // leaves the free end of a worker thread's own heap resident; freeing a
    // block of 64 KiB or more on that thread has glibc trim it as well.
#ifdef __GLIBC__
    malloc_trim(0);
    void* volatile block = std::malloc(96 * 1024);
    std::free(block);
#endif
}

}  // namespace lexor::platform
