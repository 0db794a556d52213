#include "ui/window/memory_headroom.h"

#include <limits>
#include <new>

namespace hanverto {

void requireMemory(size_t bytes) {
  // With room to spare: the toolkit takes the memory in many pieces, each rounded up and some
  // briefly held twice, and a thread's first allocation may reserve a heap arena of its own
  // (64 MiB of address space) in the middle of it. Measured under address-space limits, the
  // estimates alone left too little room about once in twenty runs.
  constexpr size_t kSpare = size_t(64) << 20;
  if (bytes > std::numeric_limits<size_t>::max() / 2) throw std::bad_alloc();
  bytes += bytes / 4 + kSpare;
  void* probe = ::operator new(bytes, std::nothrow);
  if (probe == nullptr) throw std::bad_alloc();
  ::operator delete(probe);
}

size_t documentPeakBytes(qsizetype units, qsizetype lines) {
  constexpr size_t kPerLine = 256;
  const auto u = static_cast<size_t>(units), l = static_cast<size_t>(lines) + 1;
  if (u > std::numeric_limits<size_t>::max() / 8 || l > std::numeric_limits<size_t>::max() / 512)
    throw std::bad_alloc();
  return 3 * 2 * u + kPerLine * l;
}

size_t documentPeakBytes(QStringView text) {
  const char16_t* units = text.utf16();
  qsizetype breaks = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = units[i];
    breaks += (c == u'\n') + (c == u'\r') + ((c | 1) == 0x2029);
  }
  return documentPeakBytes(text.size(), breaks);
}

}  // namespace hanverto
