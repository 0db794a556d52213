#include "conversion/script_conversion.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "conversion/codepage_services.h"
#include "conversion/script_mapping.h"

namespace hanverto {
namespace {

// Measures s in UTF-16 units (terminator included) only to size the buffer, maps into 2n + 1
// zero-filled bytes with room for 2n, and takes the result up to its first zero byte: a failed
// measuring or mapping call leaves the buffer zero-filled and gives an empty result.
AnsiText mapScriptMeasured(const AnsiText& s, unsigned long flag) {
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

// The same result without the measuring pass where its outcome is known. Code page 936 decodes
// every byte into at most one UTF-16 unit and every unit from at most two bytes, so for L bytes
// before the first zero the count n lies between (L + 1) / 2 and L + 1: 2n always holds the L + 1
// bytes mapped, and it fits an int whenever 2 (L + 1) does. The mapping call then maps the L bytes
// (and the terminator, which stays) as mapScriptGb does; it keeps the length and writes no zero
// byte (it copies the nonzero bytes it does not replace, and replaces a character by a 2-byte GB
// character), so the result is all L bytes mapped: here in the caller's copy of the text itself,
// without a second buffer. Only longer texts, where 2n may overflow an int and the mapping call
// then fails, are measured as above.
AnsiText mapScript(AnsiText s, unsigned long flag, ScriptTarget target) {
  const size_t length = std::strlen(s.c_str());
  if (length >= INT_MAX / 2) return mapScriptMeasured(s, flag);
  s.resize(length);
  mapScriptGbInPlace(target, s.data(), length);
  return s;
}

}  // namespace

AnsiText GBCht2Chs(AnsiText s) {
  return mapScript(std::move(s), LCMAP_SIMPLIFIED_CHINESE, ScriptTarget::Simplified);
}

AnsiText GBChs2Cht(AnsiText s) {
  return mapScript(std::move(s), LCMAP_TRADITIONAL_CHINESE, ScriptTarget::Traditional);
}

}  // namespace hanverto
