#include "conversion/script_conversion.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "conversion/codepage_services.h"

namespace hanverto {
namespace {

// Measures s in UTF-16 units (terminator included) only to size the buffer, maps into 2n + 1
// zero-filled bytes with room for 2n, and takes the result up to its first zero byte: a failed
// measuring or mapping call leaves the buffer zero-filled and gives an empty result.
AnsiText mapScript(const AnsiText& s, unsigned long flag) {
  const int n = MultiByteToWideChar(kCodePageGbk, 0, s.c_str(), -1, nullptr, 0);
  const size_t capacity = 2 * static_cast<size_t>(n > 0 ? n : 0);
  // calloc: zero-filled when allocated, and for large buffers by fresh zero pages rather than a
  // pass of writes; the only failure is running out of memory.
  std::unique_ptr<char, decltype(&std::free)> a(static_cast<char*>(std::calloc(capacity + 1, 1)),
                                                &std::free);
  if (!a) throw std::bad_alloc();
  LCMapStringA(kLocaleChinesePrc, flag, s.c_str(), -1, a.get(), static_cast<int>(capacity));
  return AnsiText(a.get(), std::strlen(a.get()));
}

}  // namespace

AnsiText GBCht2Chs(AnsiText s) { return mapScript(s, LCMAP_SIMPLIFIED_CHINESE); }

AnsiText GBChs2Cht(AnsiText s) { return mapScript(s, LCMAP_TRADITIONAL_CHINESE); }

}  // namespace hanverto
