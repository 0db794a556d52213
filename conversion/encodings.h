#pragma once
// The registry of encodings: every code page the library supports, once, with everything that
// is known about it. CodePage::find, the parsing of code-page names, the user code page and any
// listing of what is supported read this table and nothing else, so a code page is added by
// adding its row (conversion/README.md shows how).

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace hanverto {

struct CodePageData;

// The Windows numbers of the code pages the conversions name.
constexpr unsigned kCodePageGbk = 936;
constexpr unsigned kCodePageBig5 = 950;
constexpr unsigned kCodePageUtf8 = 65001;
constexpr unsigned kCodePageGb18030 = 54936;
constexpr unsigned kCodePageUtf16Le = 1200;
constexpr unsigned kCodePageUtf16Be = 1201;
// "UTF-16" as detectors and iconv name it: on input a byte-order mark decides between the two
// above (without one, little-endian); on output little-endian after a byte-order mark, as Windows
// writes it. Windows gives it no number of its own, so it has one that no name made of digits
// reaches (those have at most five).
constexpr unsigned kCodePageUtf16 = 1201200;
// Big5-HKSCS (HKSCS-2008) as glibc has it: no Windows number either.
constexpr unsigned kCodePageBig5Hkscs = 1000950;
constexpr unsigned kCodePageAscii = 20127;
constexpr unsigned kCodePageLatin1 = 28591;
constexpr unsigned kCodePageUtf32Le = 12000;
constexpr unsigned kCodePageUtf32Be = 12001;
// "UTF-32": as "UTF-16", a byte-order mark decides on input (without one, little-endian, as
// glibc reads it on this machine) and little-endian follows a mark on output.
constexpr unsigned kCodePageUtf32 = 1212000;
// HZ-GB-2312, Windows' 52936.
constexpr unsigned kCodePageHz = 52936;

// Whether a registry number is Windows' own, which users may type; the others are above it.
constexpr bool isWindowsNumber(unsigned number) { return number <= 0xFFFF; }

// How a code page's bytes are read and written.
enum class EncodingScheme {
  Table,    // one or two bytes per character, from the generated tables
  Utf8,     // UTF-8, no table
  Gb18030,  // one, two or four bytes (GB 18030), tables of its own
  Utf16Le,  // two bytes per unit, little-endian first
  Utf16Be,  // two bytes per unit, big-endian first
  Big5Hkscs,  // one or two bytes, a few codes of two characters, tables of its own
  Utf32Le,  // four bytes per scalar value, little-endian first
  Utf32Be,  // four bytes per scalar value, big-endian first
  Hz,       // HZ-GB-2312: ASCII, and GB 2312 between "~{" and "~}"
};

struct Encoding {
  unsigned number;  // the Windows code-page number
  // The preferred name and the other names it goes by, separated by spaces, spelled as iconv and
  // the WHATWG Encoding Standard spell them. Every code page is also known by its number, alone
  // or after "cp" or "windows-".
  const char* name;
  const char* aliases;
  unsigned maxBytesPerChar;   // most bytes one character takes: 1, 2, or 4 for UTF-8
  const CodePageData* table;  // the generated tables of a Table scheme, nullptr otherwise
  // The locales whose Windows ANSI code page this is, separated by spaces: a language ("ru"), a
  // language in a script ("sr_Latn"; glibc's @latin and @cyrillic count as Latn and Cyrl) or a
  // language in a territory ("zh_TW"). For a locale, a row naming its language and script wins
  // over one naming its language and territory, which wins over one naming its language alone;
  // a locale no row names gets 1252.
  const char* locales;
  EncodingScheme scheme;
};

// Whether text in the scheme is a string of bytes that a zero byte ends, as the Windows-style
// services (codepage_services.h) and the commands' GB side take it: all but UTF-16 and UTF-32,
// which Windows' MultiByteToWideChar refuses too.
inline bool isByteString(EncodingScheme scheme) {
  return scheme != EncodingScheme::Utf16Le && scheme != EncodingScheme::Utf16Be &&
         scheme != EncodingScheme::Utf32Le && scheme != EncodingScheme::Utf32Be;
}

// The rows, in order of number.
struct EncodingList {
  const Encoding* first;
  size_t count;
  const Encoding* begin() const { return first; }
  const Encoding* end() const { return first + count; }
};
EncodingList encodings();

// The row of a code-page number, or nullptr when it is not supported.
const Encoding* findEncoding(unsigned number);

// Calls visit(word) for each word of a list separated by spaces (Encoding::aliases, ::locales).
template <typename Visit>
void forEachWord(std::string_view list, Visit visit) {
  while (!list.empty()) {
    const size_t end = std::min(list.find(' '), list.size());
    if (end != 0) visit(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
}

}  // namespace hanverto
