#include "conversion/big5_gb.h"

#include <cstring>
#include <vector>

#include "conversion/codepage_services.h"

namespace hanverto {
namespace {

// The bytes of a zero-filled buffer up to its first zero byte.
AnsiText upToFirstZero(const std::vector<char>& buffer) {
  if (buffer.empty()) return AnsiText();
  return AnsiText(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

}  // namespace

// The script always changes on the GB side: code page 936 carries both Traditional and
// Simplified characters, so Big5 text is moved to 936 first and then mapped.
AnsiText Big52GB(AnsiText s) {
  const int n = MultiByteToWideChar(kCodePageBig5, 0, s.c_str(), -1, nullptr, 0);
  std::vector<char16_t> wide(n);
  MultiByteToWideChar(kCodePageBig5, 0, s.c_str(), -1, wide.data(), n);
  const int m = WideCharToMultiByte(kCodePageGbk, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  std::vector<char> traditional(2 * static_cast<size_t>(m));
  std::vector<char> simplified(2 * static_cast<size_t>(m));
  WideCharToMultiByte(kCodePageGbk, 0, wide.data(), -1, traditional.data(), m, nullptr, nullptr);
  LCMapStringA(kLocaleChinesePrc, LCMAP_SIMPLIFIED_CHINESE, traditional.data(), -1,
               simplified.data(), m);
  return upToFirstZero(simplified);
}

// Simplified characters become Traditional while the text is still GB (936), then the text
// moves to Big5; a character Big5 lacks becomes '?'.
AnsiText GB2Big5(AnsiText s) {
  const int n = MultiByteToWideChar(kCodePageGbk, 0, s.c_str(), -1, nullptr, 0);
  std::vector<char> traditional(2 * static_cast<size_t>(n) + 1);
  LCMapStringA(kLocaleChinesePrc, LCMAP_TRADITIONAL_CHINESE, s.c_str(), -1, traditional.data(),
               2 * n);
  std::vector<char16_t> wide(n);
  MultiByteToWideChar(kCodePageGbk, 0, traditional.data(), -1, wide.data(), n);
  const int k =
      WideCharToMultiByte(kCodePageBig5, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  std::vector<char> big5(k);
  WideCharToMultiByte(kCodePageBig5, 0, wide.data(), -1, big5.data(), k, nullptr, nullptr);
  return upToFirstZero(big5);
}

}  // namespace hanverto
