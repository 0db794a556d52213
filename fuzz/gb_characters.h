#pragma once
// The script mapping changes characters, never the structure of GB text: these checks compare a
// text and its mapping through an independent reader, the code-page 936 decoder.

#include <string>

#include "conversion/codepage.h"
#include "fuzz_support.h"

namespace hanverto::fuzz {

inline std::u16string decodeGb(const std::string& bytes) {
  std::u16string units(CodePage::maxDecodedUnits(bytes.size()), u'\0');
  const CodecResult r = CodePage::find(936)->decode(bytes.data(), bytes.size(), units.data(), true);
  units.resize(r.written);
  return units;
}

// `mapped` is a Simplified/Traditional mapping of `source`: the same number of bytes and of
// characters, every non-Chinese character (ASCII, and bytes that are not valid GB, which decode
// to U+FFFD) where it was, and no character turned into one that code page 936 lacks.
inline void checkSameGbStructure(const std::string& source, const std::string& mapped) {
  FUZZ_CHECK(mapped.size() == source.size(), "the mapping keeps the byte length");
  const std::u16string before = decodeGb(source);
  const std::u16string after = decodeGb(mapped);
  FUZZ_CHECK(after.size() == before.size(), "the mapping keeps the number of characters");
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] < 0x80 || before[i] == 0xFFFD || after[i] < 0x80 || after[i] == 0xFFFD) {
      FUZZ_CHECK(after[i] == before[i],
                 "ASCII and invalid bytes are copied; a character maps to a valid GB one");
    }
  }
}

}  // namespace hanverto::fuzz
