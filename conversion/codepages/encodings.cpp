#include "conversion/encodings.h"

#include <iterator>

#include "conversion/generated/codepage_tables.h"

namespace hanverto {
namespace {

// clang-format off
constexpr Encoding kEncodings[] = {
    // number, name, aliases, max bytes per character, table, locales
    {874, "windows-874", "TIS-620", 1, &kCodePage874, "th"},
    {932, "Shift_JIS", "SJIS MS932 windows-31j", 2, &kCodePage932, "ja"},
    {936, "GBK", "GB2312 MS936", 2, &kCodePage936, "zh zh_Hans"},
    {949, "CP949", "UHC KS_C_5601-1987", 2, &kCodePage949, "ko"},
    {950, "Big5", "MS950", 2, &kCodePage950, "zh_Hant zh_TW zh_HK zh_MO"},
    {1250, "windows-1250", "", 1, &kCodePage1250,
     "cs pl hu sk sl hr ro sq bs tk sr_Latn bs_Latn"},
    {1251, "windows-1251", "", 1, &kCodePage1251,
     "ru uk be bg sr mk kk ky tt mn ba tg sr_Cyrl bs_Cyrl az_Cyrl uz_Cyrl"},
    {1252, "windows-1252", "", 1, &kCodePage1252, ""},  // also every locale no row names
    {1253, "windows-1253", "", 1, &kCodePage1253, "el"},
    {1254, "windows-1254", "", 1, &kCodePage1254, "tr az uz"},
    {1255, "windows-1255", "", 1, &kCodePage1255, "he iw"},
    {1256, "windows-1256", "", 1, &kCodePage1256, "ar fa ur ug"},
    {1257, "windows-1257", "", 1, &kCodePage1257, "et lv lt"},
    {1258, "windows-1258", "", 1, &kCodePage1258, "vi"},
    {kCodePageUtf8, "UTF-8", "", 4, nullptr, ""},
};
// clang-format on

}  // namespace

EncodingList encodings() { return {kEncodings, std::size(kEncodings)}; }

const Encoding* findEncoding(unsigned number) {
  for (const Encoding& encoding : kEncodings) {
    if (encoding.number == number) return &encoding;
  }
  return nullptr;
}

}  // namespace hanverto
