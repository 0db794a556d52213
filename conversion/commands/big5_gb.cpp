#include "conversion/big5_gb.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "conversion/codepage.h"
#include "conversion/codepage_services.h"
#include "conversion/script_mapping.h"

namespace hanverto {
namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// A zero-filled scratch buffer of `count` elements. calloc hands out fresh pages already zeroed,
// so a large buffer costs no fill; out of memory throws, as any allocation does.
template <typename T>
std::unique_ptr<T[], FreeDeleter> zeroFilled(size_t count) {
  void* p = std::calloc(count == 0 ? 1 : count, sizeof(T));
  if (p == nullptr) throw std::bad_alloc();
  return std::unique_ptr<T[], FreeDeleter>(static_cast<T*>(p));
}

// The bytes of a zero-filled buffer of `size` bytes up to its first zero byte.
AnsiText upToFirstZero(const char* buffer, size_t size) {
  return AnsiText(buffer, strnlen(buffer, size));
}

}  // namespace

// The script always changes on the GB side: code page 936 carries both Traditional and
// Simplified characters, so Big5 text is moved to 936 first and then mapped.
AnsiText big52GbInSteps(const AnsiText& s) {
  const int n = MultiByteToWideChar(kCodePageBig5, 0, s.c_str(), -1, nullptr, 0);
  auto wide = zeroFilled<char16_t>(n);
  MultiByteToWideChar(kCodePageBig5, 0, s.c_str(), -1, wide.get(), n);
  const int m = WideCharToMultiByte(kCodePageGbk, 0, wide.get(), -1, nullptr, 0, nullptr, nullptr);
  const size_t size = 2 * static_cast<size_t>(m);
  auto traditional = zeroFilled<char>(size);
  auto simplified = zeroFilled<char>(size);
  WideCharToMultiByte(kCodePageGbk, 0, wide.get(), -1, traditional.get(), m, nullptr, nullptr);
  LCMapStringA(kLocaleChinesePrc, LCMAP_SIMPLIFIED_CHINESE, traditional.get(), -1, simplified.get(),
               m);
  return upToFirstZero(simplified.get(), size);
}

// Simplified characters become Traditional while the text is still GB (936), then the text
// moves to Big5; a character Big5 lacks becomes '?'.
AnsiText gb2Big5InSteps(const AnsiText& s) {
  const int n = MultiByteToWideChar(kCodePageGbk, 0, s.c_str(), -1, nullptr, 0);
  // 2n in an int, as the mapping call takes it: past INT_MAX the call fails (a negative room)
  // and the result is empty, without the overflow of int arithmetic.
  const size_t room = 2 * static_cast<size_t>(n);
  auto traditional = zeroFilled<char>(room + 1);
  LCMapStringA(kLocaleChinesePrc, LCMAP_TRADITIONAL_CHINESE, s.c_str(), -1, traditional.get(),
               static_cast<int>(room));
  auto wide = zeroFilled<char16_t>(n);
  MultiByteToWideChar(kCodePageGbk, 0, traditional.get(), -1, wide.get(), n);
  const int k = WideCharToMultiByte(kCodePageBig5, 0, wide.get(), -1, nullptr, 0, nullptr, nullptr);
  auto big5 = zeroFilled<char>(k);
  WideCharToMultiByte(kCodePageBig5, 0, wide.get(), -1, big5.get(), k, nullptr, nullptr);
  return upToFirstZero(big5.get(), static_cast<size_t>(k));
}

// Both conversions give the same bytes in one pass over the text where the outcome of their
// measuring calls is known. Code pages 936 and 950 decode every byte into at most one UTF-16 unit
// and every unit from at most two bytes, and encode a unit in at most two bytes: for L bytes before
// the first zero, every count measured is at most 2 (L + 1), which fits an int below
// kOnePassBelow, so every call succeeds and fills its buffer exactly. No call writes a zero byte
// before the terminator (a nonzero byte never decodes to U+0000, the mapping writes 2-byte GB
// characters), so each result is the whole text converted:
// - Big52GB: the GB bytes of the Big5 text (transcode 950 -> 936 = decode, then encode), mapped
//   to Simplified;
// - GB2Big5: the GB text mapped to Traditional (the mapping puts a 2-byte character where one
//   was, so the text decodes into as many units as the buffer was measured for), then its Big5
//   bytes.
// Longer texts, where the counts may overflow an int and the calls fail, take the steps.
constexpr size_t kOnePassBelow = INT_MAX / 2;

AnsiText Big52GB(AnsiText s) {
  const size_t length = std::strlen(s.c_str());
  if (length >= kOnePassBelow) return big52GbInSteps(s);
  const CodePage& big5 = *CodePage::find(kCodePageBig5);
  const CodePage& gbk = *CodePage::find(kCodePageGbk);
  std::unique_ptr<char[]> traditional(new char[gbk.maxEncodedBytes(length)]);
  const size_t size = big5.transcode(gbk, s.data(), length, traditional.get()).written;
  AnsiText simplified(size, '\0');
  mapScriptGb(ScriptTarget::Simplified, traditional.get(), size, simplified.data());
  return simplified;
}

AnsiText GB2Big5(AnsiText s) {
  const size_t length = std::strlen(s.c_str());
  if (length >= kOnePassBelow) return gb2Big5InSteps(s);
  mapScriptGbInPlace(ScriptTarget::Traditional, s.data(), length);
  const CodePage& gbk = *CodePage::find(kCodePageGbk);
  const CodePage& big5 = *CodePage::find(kCodePageBig5);
  std::unique_ptr<char[]> bytes(new char[big5.maxEncodedBytes(length)]);
  const size_t size = gbk.transcode(big5, s.data(), length, bytes.get()).written;
  return AnsiText(bytes.get(), size);
}

}  // namespace hanverto
