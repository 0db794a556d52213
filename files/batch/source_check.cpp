#include "files/batch/source_check.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "conversion/detection.h"
#include "files/script_text_converter.h"

namespace hanverto::files {
namespace {

// Encodings that read the same text the same way, or one a superset of the other.
enum class Family { Gb, Big5, Utf8, Utf16, Other };

Family familyOf(unsigned codePage) {
  switch (codePage) {
    case kCodePageGbk:
    case kCodePageGb18030:
      return Family::Gb;
    case kCodePageBig5:
    case kCodePageBig5Hkscs:
      return Family::Big5;
    case kCodePageUtf8:
      return Family::Utf8;
    case kCodePageUtf16:
    case kCodePageUtf16Le:
    case kCodePageUtf16Be:
      return Family::Utf16;
    default:
      return Family::Other;
  }
}

bool isLegacyChinese(unsigned codePage) {
  const Family f = familyOf(codePage);
  return f == Family::Gb || f == Family::Big5;
}

bool isUnicode(unsigned codePage) {
  const Family f = familyOf(codePage);
  return f == Family::Utf8 || f == Family::Utf16;
}

// How messages name what a command reads: "GB" for either GB code page (as the commands are
// named), else the encoding's name.
std::string sourceName(unsigned codePage) {
  if (familyOf(codePage) == Family::Gb) return "GB";
  return findEncoding(codePage)->name;
}

bool changesScript(Command c) {
  const CommandRow& row = commandRow(c);
  return row.before != ScriptStep::None || row.after != ScriptStep::None;
}

bool changesScriptOnly(Command c) { return c == Command::Chs2Cht || c == Command::Cht2Chs; }

unsigned targetCodePage(const ConversionRequest& r) {
  if (changesScriptOnly(r.command)) return r.textEncoding;
  const CommandRow& row = commandRow(r.command);
  if (row.to == kGbSideCodePage) return r.gbCodePage;
  if (row.to == kChosenCodePage) return r.to;
  return row.to;
}

// Whether text in `found` is what the target holds byte for byte ("UTF-16" writes little-endian
// after a mark, which the detector reports as UTF-16LE with its mark).
bool isTarget(unsigned found, unsigned target, bool byteOrderMark) {
  return found == target || (target == kCodePageUtf16 && found == kCodePageUtf16Le && byteOrderMark);
}

// The walk over UTF-8 that plainlyUtf8 and the check of a named UTF-8 source share.
struct Utf8Shape {
  bool wellFormed = true;
  size_t multibyte = 0;  // characters of two bytes or more
  size_t long_ = 0;      // of three or four bytes
  bool oneScript = true;  // every two-byte character a common letter of one script, or neutral
  int script = 0;         // that script (0: none yet)

  // Legacy double-byte text stops being well-formed UTF-8 after a few characters: this many,
  // of any kind, are UTF-8 by their form alone.
  static constexpr size_t kManyCharacters = 8;
  bool plainly() const {
    return wellFormed && multibyte != 0 &&
           (long_ != 0 || oneScript || multibyte >= kManyCharacters);
  }
};

// 0: neutral (punctuation of Latin-1, combining accents); -1: anything else; else a script.
int letterScript(char32_t c) {
  switch (c) {
    case 0xA0: case 0xA1: case 0xA7: case 0xA9: case 0xAB: case 0xAE: case 0xB0: case 0xB7:
    case 0xBB: case 0xBF:
    case 0x2BC:  // ʼ, the apostrophe of Ukrainian
      return 0;
    case 0xD7: case 0xF7:                      // × ÷
    case 0x138: case 0x13F: case 0x140: case 0x149: case 0x17F:  // ĸ Ŀ ŀ ŉ ſ: rare
      return -1;
    default:
      break;
  }
  if (c >= 0x300 && c <= 0x314) return 0;  // the accents of decomposed Latin letters
  if ((c >= 0xC0 && c <= 0x17F) || (c >= 0x218 && c <= 0x21B)) return 1;  // Latin
  if (c == 0x386 || (c >= 0x388 && c <= 0x3CE && c != 0x38B && c != 0x38D && c != 0x3A2))
    return 2;                                                              // Greek
  if ((c >= 0x400 && c <= 0x45F) || c == 0x490 || c == 0x491) return 3;  // Cyrillic
  if (c >= 0x5D0 && c <= 0x5EA) return 4;                                 // Hebrew
  if ((c >= 0x621 && c <= 0x64A) || c == 0x67E || c == 0x686 || c == 0x6AF || c == 0x6CC)
    return 5;  // Arabic and Persian
  return -1;
}

Utf8Shape utf8Shape(std::string_view bytes, bool whole) {
  Utf8Shape s;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    char32_t c = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      c = b & 0x0F;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      c = b & 0x07;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      s.wellFormed = false;
      return s;
    }
    for (size_t k = 1; k < length; ++k) {
      if (i + k == n) {
        // A character cut by the end of a window that is not the whole text.
        if (!whole) return s;
        s.wellFormed = false;
        return s;
      }
      const unsigned t = p[i + k];
      if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF)) {
        s.wellFormed = false;
        return s;
      }
      c = (c << 6) | (t & 0x3F);
    }
    ++s.multibyte;
    if (length > 2) {
      ++s.long_;
    } else if (const int script = letterScript(c); script < 0) {
      s.oneScript = false;
    } else if (script > 0) {
      if (s.script != 0 && s.script != script) s.oneScript = false;
      s.script = script;
    }
    i += length;
  }
  return s;
}

// Characters of Chinese, Japanese and Korean writing in UTF-8 text.
struct HanCount {
  size_t han = 0;
  size_t kanaHangul = 0;
};

HanCount countHan(std::string_view utf8) {
  HanCount count;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    const unsigned b = p[i];
    size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + length > utf8.size()) break;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) c = (c << 6) | (p[i + k] & 0x3F);
    i += length;
    if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
        (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F)) {
      ++count.han;
    } else if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
               (c >= 0xFF66 && c <= 0xFF9F) || (c >= 0x1100 && c <= 0x11FF) ||
               (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF)) {
      ++count.kanaHangul;
    }
  }
  return count;
}

// The start of a text in `codePage`, decoded to UTF-8, and whether any of it formed no character.
struct Decoded {
  std::string utf8;
  uint64_t invalid = 0;  // sequences that formed no character
  // Whether more of the text is lost than read, twice at least: a stray byte in a text that
  // reads well (UTF-8 with one broken character), or one cut character, is not.
  bool lossy() const {
    size_t read = 0;
    for (const char c : utf8) read += (static_cast<unsigned char>(c) & 0xC0) == 0xC0;
    return invalid >= 2 && invalid > read - std::min<size_t>(read, invalid);
  }
};

Decoded decoded(std::string_view window, bool whole, unsigned codePage) {
  ConversionRequest request;
  request.command = Command::Transcode;
  request.from = codePage;
  request.to = kCodePageUtf8;
  StreamConverter converter(request);
  ByteBuffer out;
  converter.convert(window.data(), window.size(), whole, out);
  return {std::string(out.data(), out.size()), converter.invalid().count};
}

// Unicode text is Chinese when it has Han characters and is not mostly Japanese or Korean.
bool unicodeTextIsChinese(std::string_view window, bool whole, unsigned codePage) {
  const HanCount count = countHan(decoded(window, whole, codePage).utf8);
  return count.han != 0 && count.kanaHangul <= count.han;
}

// Whether the text has characters beyond ASCII at all (in an encoding of bytes).
bool onlyAscii(std::string_view window) {
  for (const char c : window) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The detector's word overrules a named source when it is this sure, on this many characters
// beyond ASCII; the loss of a named source counts when the other reading has this many.
constexpr int kSureConfidence = 99;
constexpr size_t kFewestCharacters = 3;
constexpr size_t kFewestLossCharacters = 2;

// Characters beyond ASCII in the reading of a text in `codePage`.
size_t charactersBeyondAscii(std::string_view window, bool whole, unsigned codePage) {
  size_t n = 0;
  for (const char c : decoded(window, whole, codePage).utf8) {
    n += (static_cast<unsigned char>(c) & 0xC0) == 0xC0;
  }
  return n;
}

// The encoding the text plainly is in instead of `source`, or nullptr.
const Encoding* plainlyOther(unsigned source, const Detection& d, std::string_view window,
                             bool whole) {
  const Family named = familyOf(source);
  if (d.byteOrderMark && d.encoding != nullptr && familyOf(d.encoding->number) != named) {
    return d.encoding;
  }
  const Utf8Shape shape = utf8Shape(window, whole);
  if (named == Family::Utf8) {
    if (shape.wellFormed) return nullptr;  // well-formed UTF-8 is UTF-8
  } else if (shape.plainly() && (named != Family::Utf16 || !d.byteOrderMark)) {
    return findEncoding(kCodePageUtf8);
  }
  if (d.kind == Detection::Kind::Encoding && familyOf(d.encoding->number) != named) {
    const bool chineseOrUnicode = named != Family::Other;
    const bool detectedChineseOrUnicode = familyOf(d.encoding->number) != Family::Other;
    const size_t evidence = charactersBeyondAscii(window, whole, d.encoding->number);
    if (chineseOrUnicode && detectedChineseOrUnicode && d.confidence >= kSureConfidence &&
        evidence >= kFewestCharacters) {
      return d.encoding;
    }
    if (evidence >= kFewestLossCharacters && decoded(window, whole, source).lossy()) {
      return d.encoding;
    }
  }
  if (d.kind == Detection::Kind::Unsure && !d.candidates.empty()) {
    for (const Encoding* c : d.candidates) {
      if (familyOf(c->number) == named) return nullptr;
    }
    const Encoding* likeliest = d.candidates.front();
    if (charactersBeyondAscii(window, whole, likeliest->number) >= kFewestLossCharacters &&
        decoded(window, whole, source).lossy()) {
      return likeliest;
    }
  }
  return nullptr;
}

SourceVerdict verdict(SourceVerdict::Kind kind, unsigned codePage, const Encoding* found,
                      std::string reason) {
  SourceVerdict v;
  v.kind = kind;
  v.codePage = codePage;
  v.found = found;
  v.reason = std::move(reason);
  return v;
}

std::string notChineseReason(unsigned codePage) {
  if (isUnicode(codePage)) return "not Chinese text";
  return std::string("not Chinese text when read as ") + findEncoding(codePage)->name;
}

// The verdict on text read in `codePage`, which decodes it (detected, or named and not overruled):
// whether a conversion for Chinese may act on it.
SourceVerdict readIn(const ConversionRequest& request, unsigned codePage, bool byteOrderMark,
                     std::string_view window, bool whole) {
  using Kind = SourceVerdict::Kind;
  if (isLegacyChinese(codePage) && !legacyReadingLooksChinese(window, codePage)) {
    return verdict(Kind::NotChinese, 0, findEncoding(codePage), notChineseReason(codePage));
  }
  if (changesScript(request.command) && isUnicode(codePage) &&
      !(isByteString(findEncoding(codePage)->scheme) && onlyAscii(window)) &&
      !unicodeTextIsChinese(window, whole, codePage)) {
    return verdict(Kind::NotChinese, codePage, findEncoding(codePage), notChineseReason(codePage));
  }
  const unsigned target = targetCodePage(request);
  if (!changesScript(request.command) && isTarget(codePage, target, byteOrderMark)) {
    return verdict(Kind::AlreadyInTarget, target, findEncoding(codePage), {});
  }
  return verdict(Kind::Read, codePage, findEncoding(codePage), {});
}

SourceVerdict named(const ConversionRequest& request, const Detection& d, std::string_view window,
                    bool whole) {
  using Kind = SourceVerdict::Kind;
  const unsigned source = sourceCodePage(request);
  if (const Encoding* other = plainlyOther(source, d, window, whole)) {
    const unsigned target = targetCodePage(request);
    const std::string reason = "the text is " + std::string(other->name) + ", not " +
                               sourceName(source) + ": " + commandFor(request, *other);
    if (!changesScript(request.command) &&
        isTarget(other->number, target, d.byteOrderMark && d.encoding == other)) {
      return verdict(Kind::AlreadyInTarget, target, other, reason);
    }
    return verdict(Kind::OtherEncoding, 0, other, reason);
  }
  SourceVerdict v = readIn(request, source, d.byteOrderMark, window, whole);
  // What the command reads is what it writes back: nothing to copy (the engine finds a file it
  // would not change by comparing).
  if (v.kind == Kind::AlreadyInTarget) {
    v.kind = Kind::Read;
    v.codePage = source;
  }
  return v;
}

// What a conversion for Chinese text makes of text detected in `codePage`.
SourceVerdict detected(const ConversionRequest& request, const SourceChoice& choice,
                       unsigned codePage, bool byteOrderMark, std::string_view window, bool whole) {
  using Kind = SourceVerdict::Kind;
  const Encoding* e = findEncoding(codePage);
  if (isLegacyChinese(codePage) && !legacyReadingLooksChinese(window, codePage)) {
    if (choice.fallback) return readIn(request, *choice.fallback, false, window, whole);
    return verdict(Kind::Unsure, 0, e,
                   "the encoding cannot be told for sure: read as " + std::string(e->name) +
                       " it is not Chinese text");
  }
  if (changesScriptOnly(request.command) && codePage != kCodePageGbk &&
      !isScriptTextEncoding(codePage)) {
    return verdict(Kind::OtherEncoding, 0, e,
                   "the text is " + std::string(e->name) +
                       ", which cannot hold both Simplified and Traditional characters: " +
                       commandFor(request, *e));
  }
  return readIn(request, codePage, byteOrderMark, window, whole);
}

SourceVerdict detectedSource(const ConversionRequest& request, const SourceChoice& choice,
                             const Detection& d, std::string_view window, bool whole) {
  using Kind = SourceVerdict::Kind;
  const bool script = changesScriptOnly(request.command);
  const unsigned target = targetCodePage(request);
  switch (d.kind) {
    case Detection::Kind::Binary:
      return verdict(Kind::Binary, 0, nullptr, "binary, not converted");
    case Detection::Kind::Empty:
      return verdict(script ? Kind::Read : Kind::AlreadyInTarget, script ? kCodePageGbk : target,
                     nullptr, {});
    case Detection::Kind::Ascii:
      // ASCII passes through every path unchanged.
      if (script) return verdict(Kind::Read, kCodePageGbk, d.encoding, {});
      if (isByteString(findEncoding(target)->scheme)) {
        return verdict(Kind::AlreadyInTarget, target, d.encoding, {});
      }
      return verdict(Kind::Read, kCodePageUtf8, d.encoding, {});
    case Detection::Kind::Encoding:
    case Detection::Kind::Unsure: {
      const Utf8Shape shape = utf8Shape(window, whole);
      // Well-formed UTF-8 that no legacy text forms is UTF-8, whatever the detector weighed.
      if (!d.byteOrderMark && shape.plainly()) {
        return detected(request, choice, kCodePageUtf8, false, window, whole);
      }
      if (d.kind == Detection::Kind::Encoding) {
        return detected(request, choice, d.encoding->number, d.byteOrderMark, window, whole);
      }
      break;
    }
  }
  if (choice.fallback) return readIn(request, *choice.fallback, false, window, whole);
  std::string candidates;
  for (const Encoding* c : d.candidates) {
    candidates += (candidates.empty() ? "" : ", ") + std::string(c->name);
  }
  SourceVerdict v = verdict(Kind::Unsure, 0, d.encoding,
                            "the encoding cannot be told for sure (" + candidates + ")");
  v.candidates = candidates;
  return v;
}

}  // namespace

unsigned sourceCodePage(const ConversionRequest& r) {
  if (changesScriptOnly(r.command)) return r.textEncoding;
  const CommandRow& row = commandRow(r.command);
  if (row.before != ScriptStep::None || row.from == kNoCodePage) return kCodePageGbk;
  if (row.from == kGbSideCodePage) return r.gbCodePage;
  if (row.from == kChosenCodePage) return r.from;
  return row.from;
}

void setSourceCodePage(ConversionRequest& r, unsigned codePage) {
  if (changesScriptOnly(r.command)) {
    r.textEncoding = codePage;
    return;
  }
  const CommandRow& row = commandRow(r.command);
  if (row.before != ScriptStep::None) return;
  if (row.from == kGbSideCodePage) r.gbCodePage = codePage;
  if (row.from == kChosenCodePage) r.from = codePage;
}

SourceVerdict checkSource(const ConversionRequest& request, const SourceChoice& choice,
                          std::string_view window, bool whole) {
  const Detection d = detectEncoding(window, whole);
  if (choice.detect) return detectedSource(request, choice, d, window, whole);
  return named(request, d, window, whole);
}

bool plainlyUtf8(std::string_view bytes, bool whole) {
  const Utf8Shape shape = utf8Shape(bytes, whole);
  return shape.plainly();
}

bool legacyReadingLooksChinese(std::string_view bytes, unsigned codePage) {
  const bool big5 = familyOf(codePage) == Family::Big5;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t pairs = 0, frequent = 0;
  for (size_t i = 0; i < n;) {
    const unsigned lead = p[i];
    if (lead <= 0x80 || lead == 0xFF) {
      ++i;
      continue;
    }
    if (i + 1 == n) break;
    const unsigned trail = p[i + 1];
    if (!big5 && trail >= 0x30 && trail <= 0x39) {  // four bytes of GB 18030
      i += 4;
      continue;
    }
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) {  // forms no character: not counted
      ++i;
      continue;
    }
    ++pairs;
    if (big5) {
      // Symbols and level 1 (the 5,401 frequent characters), and HKSCS's Hong Kong characters
      // under lead bytes 87-A0 (bytes that Western text rarely holds).
      frequent += lead <= 0xC6;
    } else {
      // GB2312's symbols and characters, and GBK's plane of Traditional characters.
      frequent += (trail >= 0xA1 && ((lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7))) ||
                  lead <= 0xA0;
    }
    i += 2;
  }
  return 2 * frequent >= pairs;
}

namespace {

// Up to n bytes at offset; false on a read error.
bool readAt(int fd, uint64_t offset, size_t n, std::string& out) {
  out.resize(n);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd, out.data() + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  return true;
}

}  // namespace

std::optional<SourceWindow> readSourceWindow(int fd, uint64_t offset) {
  SourceWindow w;
  // A byte more than the window tells whether the window is all of the file.
  if (!readAt(fd, offset, kSourceWindowBytes + 1, w.bytes)) return std::nullopt;
  w.whole = w.bytes.size() <= kSourceWindowBytes;
  if (w.whole) return w;
  w.bytes.resize(kSourceWindowBytes);
  if (firstNonAsciiTextByte(w.bytes) < w.bytes.size()) return w;
  // ASCII says nothing of the encoding: on to the first byte that is not.
  uint64_t at = offset + kSourceWindowBytes;
  std::string chunk;
  for (;;) {
    if (!readAt(fd, at, kSourceWindowBytes, chunk)) return std::nullopt;
    if (chunk.empty()) return w;  // ASCII to the end
    const size_t other = firstNonAsciiTextByte(chunk);
    if (other < chunk.size()) {
      at = offset + ((at + other - offset) & ~uint64_t{3});
      break;
    }
    at += chunk.size();
  }
  if (!readAt(fd, at, kSourceWindowBytes + 1, w.bytes)) return std::nullopt;
  w.whole = w.bytes.size() <= kSourceWindowBytes;
  if (!w.whole) w.bytes.resize(kSourceWindowBytes);
  return w;
}

std::string commandFor(const ConversionRequest& request, const Encoding& e) {
  const std::string name = e.name;
  const std::string program = "hanverto-convert ";
  const unsigned target = targetCodePage(request);
  const Family family = familyOf(e.number);
  switch (request.command) {
    case Command::Chs2Cht:
    case Command::Cht2Chs:
      if (family == Family::Big5) return "big52gb and gb2big5 convert Big5 text";
      if (e.number == kCodePageGbk || isScriptTextEncoding(e.number)) {
        return "use '" + program + commandName(request.command) + " --encoding " + name + "'";
      }
      return "use '" + program + "transcode -f " + name + " -t UTF-8' first";
    case Command::Gb2Big5:
      if (family == Family::Big5) return "it is Big5 already";
      return "convert it to GB first with '" + program + "transcode -f " + name + " -t GBK'";
    case Command::Big52Gb:
      if (family == Family::Gb) return "it is GB already";
      if (isScriptTextEncoding(e.number)) {
        return "use '" + program + "cht2chs --encoding " + name + "'";
      }
      return "use '" + program + "transcode -f " + name + " -t GBK'";
    default:
      break;
  }
  const std::string to = findEncoding(target)->name;
  if (isTarget(e.number, target, false)) return "it is " + to + " already";
  if (family == Family::Big5 && request.command == Command::Utf82Gb) {
    return "use '" + program + "big52gb'";
  }
  return "use '" + program + "transcode -f " + name + " -t " + to + "'";
}

}  // namespace hanverto::files
