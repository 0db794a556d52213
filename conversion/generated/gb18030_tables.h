// Generated, do not edit. Regenerate with:
//   python3 tools/gen_gb18030_tables.py
// The tables of GB 18030. Source: glibc localedata charmaps/GB18030, Debian locales 2.36-9+deb12u14.

#pragma once

#include <cstddef>
#include <cstdint>

namespace hanverto {

// The two-byte codes of characters below U+10000: those of code page 936
// (generated/codepage_936.cpp) but in these cells, where GB 18030 has another character
// or none (0). The one-byte codes are ASCII.
struct Gb18030TwoByteDifference {
  uint16_t bytes;  // lead byte high
  uint16_t scalar;
};
constexpr size_t kGb18030TwoByteDifferenceCount = 106;
extern const Gb18030TwoByteDifference
    kGb18030TwoByteDifferences[kGb18030TwoByteDifferenceCount];
// Four-byte codes of characters below U+10000 by linear index, 0 where the code has no
// character.
constexpr size_t kGb18030BmpFourByteCount = 39420;
extern const uint16_t kGb18030FourByteBmp[kGb18030BmpFourByteCount];
// The linear index of 90 30 81 30, the code of U+10000; the codes after it follow the
// scalar values up to U+10FFFF.
constexpr uint32_t kGb18030SupplementaryFirst = 189000;
// Two-byte codes of characters beyond U+FFFF (which have their four-byte codes in the
// linear range too, and are written with the two-byte ones), by code.
struct Gb18030TwoByteBeyondBmp {
  uint16_t bytes;  // lead byte high
  uint32_t scalar;
};
constexpr size_t kGb18030TwoByteBeyondBmpCount = 6;
extern const Gb18030TwoByteBeyondBmp kGb18030TwoByteBeyondBmp[kGb18030TwoByteBeyondBmpCount];

}  // namespace hanverto
