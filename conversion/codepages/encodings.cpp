/*
 * Keeps the supported encodings in one constant array and finds them by number. Rows of scheme
 * Table point to a code-page table; the others carry nullptr and are told apart by their scheme.
 * Both functions read the same immutable array, so they need no setup or locking.
 */
#include "conversion/encodings.h"

#include <iterator>

#include "conversion/codepages/latin_tables.h"
#include "conversion/generated/codepage_tables.h"

namespace hanverto {
namespace {

constexpr EncodingScheme Table = EncodingScheme::Table;
constexpr EncodingScheme Utf8 = EncodingScheme::Utf8;
constexpr EncodingScheme Gb18030 = EncodingScheme::Gb18030;
// Shared by the UTF-16LE and UTF-16 rows, so the scheme alone cannot tell them apart; only the
// number does. Utf32Le is shared the same way.
constexpr EncodingScheme Utf16Le = EncodingScheme::Utf16Le;
constexpr EncodingScheme Utf16Be = EncodingScheme::Utf16Be;
// Its row has a limit of two bytes, like the double-byte table rows, yet a null table: test the
// scheme, not the byte count, before following the pointer.
constexpr EncodingScheme Big5Hkscs = EncodingScheme::Big5Hkscs;
constexpr EncodingScheme Utf32Le = EncodingScheme::Utf32Le;
constexpr EncodingScheme Utf32Be = EncodingScheme::Utf32Be;
constexpr EncodingScheme Hz = EncodingScheme::Hz;

// clang-format off
constexpr Encoding kEncodings[] = {
    // number, name, aliases, max bytes per character, table, locales, scheme
    {874, "windows-874", "TIS-620", 1, &kCodePage874, "th", Table},
    {932, "Shift_JIS", "SJIS MS932 windows-31j", 2, &kCodePage932, "ja", Table},
    {936, "GBK", "GB2312 EUC-CN MS936", 2, &kCodePage936, "zh zh_Hans", Table},
    {949, "CP949", "UHC EUC-KR KS_C_5601-1987", 2, &kCodePage949, "ko", Table},
    {950, "Big5", "MS950", 2, &kCodePage950, "zh_Hant zh_TW zh_HK zh_MO", Table},
    {kCodePageUtf16Le, "UTF-16LE", "", 4, nullptr, "", Utf16Le},
    {kCodePageUtf16Be, "UTF-16BE", "", 4, nullptr, "", Utf16Be},
    {1250, "windows-1250", "", 1, &kCodePage1250,
     "cs pl hu sk sl hr ro sq bs tk sr_Latn bs_Latn", Table},
    {1251, "windows-1251", "", 1, &kCodePage1251,
     "ru uk be bg sr mk kk ky tt mn ba tg sr_Cyrl bs_Cyrl az_Cyrl uz_Cyrl", Table},
    {1252, "windows-1252", "", 1, &kCodePage1252, "", Table},  // also every locale no row names
    {1253, "windows-1253", "", 1, &kCodePage1253, "el", Table},
    {1254, "windows-1254", "", 1, &kCodePage1254, "tr az uz", Table},
    {1255, "windows-1255", "", 1, &kCodePage1255, "he iw", Table},
    {1256, "windows-1256", "", 1, &kCodePage1256, "ar fa ur ug", Table},
    {1257, "windows-1257", "", 1, &kCodePage1257, "et lv lt", Table},
    {1258, "windows-1258", "", 1, &kCodePage1258, "vi", Table},
    {kCodePageUtf32Le, "UTF-32LE", "", 4, nullptr, "", Utf32Le},
    {kCodePageUtf32Be, "UTF-32BE", "", 4, nullptr, "", Utf32Be},
    {kCodePageAscii, "US-ASCII",
     "ASCII ANSI_X3.4-1968 ANSI_X3.4-1986 ANSI_X3.4 ISO646-US ISO_646.IRV:1991 ISO-IR-6 US CP367 "
     "IBM367 CSASCII OSF00010020",
     1, &kCodePageAsciiTable, "", Table},
    {kCodePageLatin1, "ISO-8859-1",
     "LATIN1 L1 ISO8859-1 ISO_8859-1 ISO_8859-1:1987 ISO-IR-100 CP819 IBM819 CSISOLATIN1 8859_1 "
     "OSF00010001",
     1, &kCodePageLatin1Table, "", Table},
    {kCodePageHz, "HZ-GB-2312", "HZ HZ-GB", 4, nullptr, "", Hz},
    // Never a user code page: Windows keeps 936 for Chinese locales.
    {kCodePageGb18030, "GB18030", "", 4, nullptr, "", Gb18030},
    {kCodePageUtf8, "UTF-8", "", 4, nullptr, "", Utf8},
    {kCodePageBig5Hkscs, "BIG5-HKSCS", "", 2, nullptr, "", Big5Hkscs},
    // Byte-order mark on input and output (kCodePageUtf16).
    {kCodePageUtf16, "UTF-16", "", 4, nullptr, "", Utf16Le},
    {kCodePageUtf32, "UTF-32", "", 4, nullptr, "", Utf32Le},  // as kCodePageUtf16
};
// clang-format on

}  // namespace

// Row order matters to parseCodePageName, which returns the first row that matches: a name given
// to two rows would belong to the earlier one.
EncodingList encodings() { return {kEncodings, std::size(kEncodings)}; }

// Compares numbers only. "cp936" reaches the GBK row this way, as its aliases lack that name. An
// unknown number gives nullptr, after which parseCodePageName tries the names.
const Encoding* findEncoding(unsigned number) {
  for (const Encoding& encoding : kEncodings) {
    // Points into the static array, so the row stays valid for the whole program.
    if (encoding.number == number) return &encoding;
  }
  return nullptr;
}

}  // namespace hanverto
