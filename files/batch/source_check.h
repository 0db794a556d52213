#pragma once
// Whether a text is in the encoding a conversion reads, and whether it is Chinese text: the one
// rule behind every run that reads files or streams (the single output, the engine that converts
// many files, `rename`, the window's files dialog). It prints nothing and needs no Qt.
//
// A source is either named (by the command: gb2utf8 reads GB; by --from, --encoding, --codepage)
// or detected (-f auto, --encoding auto, and chs2cht/cht2chs without --encoding). Either way the
// start of the text is judged:
//
// - Plainly in another encoding: a UTF-8 or UTF-16 byte-order mark; well-formed UTF-8 that no
//   legacy Chinese text forms (plainlyUtf8); the detector sure (99 %) of an encoding of another
//   family when both are Chinese or Unicode ones; or text the named encoding cannot decode
//   without loss while the one detected decodes it cleanly. A named source is then not used: the
//   text is left alone (or is already in the target, when that is what it is in).
// - Not Chinese text, for the conversions that exist for Chinese: a legacy Chinese reading (GB or
//   Big5) whose double-byte characters are mostly outside the frequent planes (GB2312, GBK's
//   Traditional plane, Big5's symbols, level 1 and HKSCS's
//   plane below them) is the bytes of another language read wrong;
//   Unicode text without Han characters, or with more kana and hangul than Han characters, is not
//   Chinese (Japanese and Korean text borrow Han characters; Chinese text does not lean on kana).
//
// Families, within which nothing is refused: GB (936, GB 18030), Big5 (950, Big5-HKSCS), UTF-8,
// UTF-16 (LE, BE and the one whose mark decides). A source of any other code page (the Windows
// single-byte ones, Japanese, Korean) is overruled only by a byte-order mark or plain UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/encodings.h"
#include "files/stream_converter.h"

namespace hanverto::files {

// How a run learns the encoding of its input.
struct SourceChoice {
  bool detect = false;               // each input's own, from the detector
  std::optional<unsigned> fallback;  // detecting: the encoding when the detector cannot tell
};

struct SourceVerdict {
  enum class Kind {
    Read,             // read it in `codePage`
    AlreadyInTarget,  // the text is in the target (`codePage`) already: copied or left alone
    OtherEncoding,    // plainly in `found`, which is not what the command reads
    NotChinese,       // the conversion is for Chinese text and this is not
    Unsure,           // the encoding cannot be told (`found` the likeliest, if any)
    Binary,           // not text
  };
  Kind kind = Kind::Read;
  unsigned codePage = 0;
  const Encoding* found = nullptr;
  // Not Read or AlreadyInTarget: why, worded to follow "FILE: ", with what to do instead.
  std::string reason;
  std::string candidates;  // Unsure on the detector's word: the encodings it weighed, "A, B"
};

// The code page the request reads its input in (chs2cht and cht2chs: their textEncoding).
unsigned sourceCodePage(const ConversionRequest& request);
// Sets the code page the request reads (transcode's from, chs2cht's textEncoding, the GB side).
void setSourceCodePage(ConversionRequest& request, unsigned codePage);

// Judges `window`, the start of a text (`whole` when it is all of it; a character cut by its end
// is then allowed), for `request`.
SourceVerdict checkSource(const ConversionRequest& request, const SourceChoice& choice,
                          std::string_view window, bool whole);

// Whether bytes are plainly UTF-8: well-formed, with characters of several bytes, and either one
// of three or four bytes (legacy Chinese text forms those only by freak), eight or more of them,
// or only letters of one script that a language writes today (Latin, Greek, Cyrillic, Hebrew,
// Arabic: "Müller", "Привет").
// GBK names such as 图片, 学习, 目录 are well-formed UTF-8 too, but of rare letters of mixed
// scripts ("ͼƬ", "ѧϰ", "Ŀ¼"): they are not plainly UTF-8. Two common letters of one script
// ("лл", also GBK 谢谢) are, and win: leaving a name or a file alone loses nothing.
bool plainlyUtf8(std::string_view bytes, bool whole);

// Whether a legacy Chinese reading of bytes (`codePage` of the GB or Big5 family) looks like
// Chinese text: most of its double-byte characters lie in the frequent planes. True when it has
// none (ASCII).
bool legacyReadingLooksChinese(std::string_view bytes, unsigned codePage);

// How much of a text decides its encoding.
constexpr size_t kSourceWindowBytes = 64 * 1024;

// The part of a regular file (from `offset` on) that decides its encoding: its first
// kSourceWindowBytes, or when those are ASCII, as many from the first byte that is not, however
// far into the file it lies (the start rounded down to a multiple of 4 bytes: a character
// boundary in every encoding whose ASCII is one byte, and in UTF-16). `whole` says the window
// reaches the end of the file. nullopt with errno when the file cannot be read.
struct SourceWindow {
  std::string bytes;
  bool whole = false;
};
std::optional<SourceWindow> readSourceWindow(int fd, uint64_t offset = 0);

// The command line that converts text in `e` as `request` meant to, or a note that the text is in
// the target already.
std::string commandFor(const ConversionRequest& request, const Encoding& e);

}  // namespace hanverto::files
