#pragma once
// Checks shared by the targets of the zero-terminated conversions (Big5/GB and Simplified/
// Traditional): they read their input up to its first zero byte and never return one.

#include <string>

#include "conversion/codepage.h"
#include "fuzz_support.h"

namespace hanverto::fuzz {

// The part of s that a zero-terminated conversion reads.
inline std::string upToFirstZero(const std::string& s) { return s.substr(0, s.find('\0')); }

// Runs `convert` on s and on s cut at its first zero byte: the two must agree, and the result
// must hold no zero byte. Returns the result.
template <typename Convert>
std::string convertTerminated(const std::string& s, Convert convert) {
  const std::string result = convert(s);
  FUZZ_CHECK(result.find('\0') == std::string::npos, "a result holds no zero byte");
  if (s.find('\0') != std::string::npos) {
    FUZZ_CHECK(convert(upToFirstZero(s)) == result, "the input is read up to its first zero");
  }
  return result;
}

// Whether bytes decode in the code page without one U+FFFD.
inline bool decodesCleanly(unsigned codePage, const std::string& bytes) {
  std::u16string units(CodePage::maxDecodedUnits(bytes.size()), u'\0');
  return CodePage::find(codePage)
             ->decode(bytes.data(), bytes.size(), units.data(), true)
             .replaced == 0;
}

}  // namespace hanverto::fuzz
