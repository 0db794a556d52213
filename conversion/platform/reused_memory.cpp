#include "conversion/reused_memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace hanverto {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Blocks below 256 MiB come from the heap rather than mappings of their own, and up to 512 MiB
  // freed at the top of the heap stay there. Larger texts still map and return their memory.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

void releaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace hanverto
