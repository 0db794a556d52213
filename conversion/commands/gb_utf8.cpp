#include "conversion/gb_utf8.h"

#include <climits>
#include <new>

#include "conversion/codepage.h"
#include "conversion/codepage_services.h"
#include "conversion/user_codepage.h"

namespace hanverto {

namespace {

// Texts shorter than this many bytes (decoding) or units (encoding) are converted in a fixed
// scratch area on the stack, so the common short pane text costs no allocation beyond its result.
constexpr size_t kScratchLimit = 2046;
constexpr size_t kScratchUnits = 2048;
constexpr size_t kScratchBytes = 4096;

WideText decodeCodePage(const char* src, size_t n, unsigned codePage) {
  if (n == 0) return {};
  // The service counts in int; a longer text cannot be passed to it whole.
  if (n > static_cast<size_t>(INT_MAX)) return {};
  const int length = static_cast<int>(n);
  if (n < kScratchLimit) {
    char16_t scratch[kScratchUnits];
    const int written =
        MultiByteToWideChar(codePage, 0, src, length, scratch, static_cast<int>(kScratchUnits - 1));
    return written > 0 ? WideText(scratch, static_cast<size_t>(written)) : WideText();
  }
  // A byte never yields more than one UTF-16 unit, so this room always suffices.
  WideText out(CodePage::maxDecodedUnits(n), u'\0');
  const int written =
      MultiByteToWideChar(codePage, 0, src, length, out.data(), static_cast<int>(out.size()));
  if (written <= 0) return {};
  out.resize(static_cast<size_t>(written));
  return out;
}

WideText decodeUtf8Strict(const AnsiText& t, Utf8Result* verdict) {
  WideText out(t.size(), u'\0');  // a well-formed sequence of k bytes yields at most k units
  *verdict = convertUtf8ToUtf16WithErrors(t.data(), t.size(), out.data());
  if (!verdict->ok()) return {};
  out.resize(verdict->written);
  return out;
}

}  // namespace

WideText CodePageToWide(const AnsiText& t, unsigned codePage) {
  return decodeCodePage(t.data(), t.size(), codePage);
}

AnsiText WideToCodePage(const WideText& w, unsigned codePage) {
  const size_t n = w.size();
  if (n == 0) return {};
  const CodePage* page = CodePage::find(codePage);
  if (page == nullptr || n > static_cast<size_t>(INT_MAX)) return {};
  const int length = static_cast<int>(n);
  // Room for the code page's worst case (1, 2 or 3 bytes per unit), so the conversion never
  // fails for want of room: a fixed 2 bytes per unit would not hold Chinese text in UTF-8.
  const size_t worst = page->maxEncodedBytes(n);
  if (n < kScratchLimit && worst < kScratchBytes) {
    char scratch[kScratchBytes];
    const int written = WideCharToMultiByte(codePage, 0, w.data(), length, scratch,
                                            static_cast<int>(kScratchBytes - 1), nullptr, nullptr);
    return written > 0 ? AnsiText(scratch, static_cast<size_t>(written)) : AnsiText();
  }
  if (worst > static_cast<size_t>(INT_MAX)) return {};
  AnsiText out(worst, '\0');
  const int written = WideCharToMultiByte(codePage, 0, w.data(), length, out.data(),
                                          static_cast<int>(worst), nullptr, nullptr);
  if (written <= 0) return {};
  out.resize(static_cast<size_t>(written));
  return out;
}

WideText AnsiToWide(AnsiText t) { return CodePageToWide(t, userCodePage()); }

AnsiText WideToAnsi(WideText w) { return WideToCodePage(w, userCodePage()); }

AnsiText EncodeUtf8(WideText w) {
  if (w.empty()) return {};
  if (w.size() > AnsiText().max_size() / 3) throw std::bad_alloc();
  AnsiText out(maxUtf8BytesForUtf16(w.size()), '\0');
  const CodecResult r = encodeUtf8Lenient(w.data(), w.size(), out.data(), true);
  out.resize(r.written);
  return out;
}

WideText DecodeUtf8(AnsiText t) {
  Utf8Result verdict;
  return decodeUtf8Strict(t, &verdict);
}

// One pass, straight between the code page and UTF-8: the same bytes as the two-step form above
// (table code pages hold BMP characters only, and the lenient encoder agrees with the strict
// decoder on well-formed input), at about twice its speed.
AnsiText GbToUtf8(const AnsiText& t, unsigned codePage) {
  const CodePage* page = CodePage::find(codePage);
  if (page == nullptr || t.empty()) return {};
  AnsiText out(CodePage::maxUtf8FromBytes(t.size()), '\0');
  out.resize(page->decodeToUtf8(t.data(), t.size(), out.data()).written);
  return out;
}

Utf8ToGbResult Utf8ToGb(const AnsiText& t, unsigned codePage) {
  Utf8ToGbResult result;
  const CodePage* page = CodePage::find(codePage);
  if (page == nullptr || t.empty()) {
    result.utf8 = validateUtf8WithErrors(t.data(), t.size());
    return result;
  }
  // Encoding first spares well-formed text a validating pass: an ill-formed sequence always
  // comes out as a replacement character, so a text with none replaced is well-formed. Only when
  // something was replaced (which a character the code page lacks also is) does validation say
  // whether, and where, the input is ill-formed.
  result.text.resize(page->maxEncodedBytesFromUtf8(t.size()));
  const CodecResult r = page->encodeFromUtf8(t.data(), t.size(), result.text.data());
  result.text.resize(r.written);
  result.utf8 = {Utf8Error::None, t.size(), 0};  // the validator's verdict on well-formed text
  if (r.replaced != 0) {
    result.utf8 = validateUtf8WithErrors(t.data(), t.size());
    if (!result.utf8.ok()) result.text.clear();
  }
  return result;
}

}  // namespace hanverto
