#include "conversion/reference/big5_gb_in_steps.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "conversion/codepage_services.h"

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

}  // namespace hanverto
