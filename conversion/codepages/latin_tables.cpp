#include "conversion/codepages/latin_tables.h"

#include <array>

namespace hanverto {
namespace {

// Bytes 00 to last-1 are U+0000 to U+(last-1); the rest maps to nothing.
template <unsigned last>
struct IdentityTables {
  std::array<uint16_t, 256> single{};
  std::array<uint16_t, 256> encodeIndex{};  // page 1 for U+00xx, the empty page 0 elsewhere
  std::array<uint16_t, 512> encodePages{};
  constexpr IdentityTables() {
    for (unsigned b = 0; b < 256; ++b) {
      single[b] = b < last ? static_cast<uint16_t>(b) : kInvalidByte;
      encodePages[256 + b] = b < last ? static_cast<uint16_t>(b) : 0;
    }
    encodeIndex[0] = 1;
  }
};

constexpr IdentityTables<0x80> kAscii;
constexpr IdentityTables<0x100> kLatin1;

}  // namespace

const CodePageData kCodePageAsciiTable{kAscii.single.data(), nullptr, kAscii.encodeIndex.data(),
                                       kAscii.encodePages.data()};
const CodePageData kCodePageLatin1Table{kLatin1.single.data(), nullptr,
                                        kLatin1.encodeIndex.data(), kLatin1.encodePages.data()};

}  // namespace hanverto
