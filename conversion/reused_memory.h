#pragma once
// The big conversions (Big52GB, GB2Big5, the window's commands) allocate several buffers the size
// of the text on every call. glibc gives each one a fresh mapping and hands it back to the system
// when it is freed, so every call pays again for faulting in and zeroing memory it just returned:
// on a 10 MB text that costs more than the conversion itself. keepFreedMemoryForReuse() makes the
// heap keep freed memory (up to a limit) for the next call. Programs call it once at start.

namespace hanverto {

void keepFreedMemoryForReuse();

}  // namespace hanverto

namespace hanverto {

// Gives the freed memory the heap keeps back to the system; for when no conversion follows soon.
void releaseFreedMemory();

}  // namespace hanverto
