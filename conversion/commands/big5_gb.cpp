#include "conversion/big5_gb.h"

#include <climits>
#include <cstring>
#include <memory>

#include "conversion/codepage.h"
#include "conversion/codepage_services.h"
#include "conversion/reference/big5_gb_in_steps.h"
#include "conversion/script_mapping.h"

namespace hanverto {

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
