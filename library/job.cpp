#include "library/job.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>

#include "cli/script_text_converter.h"
#include "conversion/codepage.h"
#include "conversion/commands.h"
#include "conversion/script_mapping.h"
#include "conversion/wording.h"
#include "conversion/wording/wording_index.h"

namespace hanverto::library {
namespace {

constexpr unsigned kMode = HANVERTO_STRICT | HANVERTO_LEAVE_OUT;

// Whether flags name one way of treating a loss and nothing beyond `allowed`.
bool flagsValid(unsigned flags, unsigned allowed) {
  return (flags & ~allowed) == 0 && (flags & kMode) != kMode;
}

// Output units of a text's wording per input unit at most: the longest value against its key,
// rounded up. Each table's index is built once, on first use, as the wording itself builds it.
size_t wordingGrowth(WordingTable table) {
  if (table == WordingTable::None) return 1;
  constexpr size_t kTables = static_cast<size_t>(WordingTable::FromHongKongPhrases) + 1;
  static std::once_flag once[kTables];
  static size_t growth[kTables];
  const size_t i = static_cast<size_t>(table);
  std::call_once(once[i], [&] {
    size_t most = 1;
    for (const wording_detail::WordingIndex::Word& word : wording_detail::indexOf(table)->words()) {
      if (word.value == nullptr) continue;
      size_t keyUnits = 0;
      for (const char32_t c : word.key) keyUnits += c > 0xFFFF ? 2 : 1;
      most = std::max(most, (word.value16.size() + keyUnits - 1) / keyUnits);
    }
    growth[i] = most;
  });
  return growth[i];
}

// What a stream may hold back inside a script mapping and the wording, as input bytes at most:
// the mapping's look-ahead characters and a cut pair, twice the longest wording key, each unit of
// them up to 4 bytes of input.
size_t mappingSlack(bool wording) {
  const size_t units = 2 * ScriptStreamMapper::kLookAheadChars + 4 +
                       (wording ? 4 * wording_detail::WordingIndex::kMaxKey : 0);
  return 4 * units + 64;
}

// a * b, or SIZE_MAX when it does not fit.
size_t multiply(size_t a, size_t b) { return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b; }
size_t add(size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }

// Whether the text may start with a byte-order mark of its encoding, which the transcoder drops
// (its rule, in cli/transcoder.cpp): such text takes the transcoder's path.
bool mayStartWithMark(unsigned encoding, const char* src, size_t n) {
  if (n == 0) return false;
  const auto first = static_cast<unsigned char>(src[0]);
  switch (encoding) {
    case kCodePageUtf8:
      return first == 0xEF;
    case kCodePageUtf16:
    case kCodePageUtf16Le:
    case kCodePageUtf16Be:
      return first == 0xFF || first == 0xFE;
    default:
      return false;
  }
}

// from.transcode(to), with what UTF-16LE on either side, in the machine's own byte order, needs
// no pass of its own: decoding writes the units into dst, encoding reads them from src. The same
// bytes, read and written counted in bytes.
CodecResult transcodeDirectly(const CodePage& from, const CodePage& to, const char* src, size_t n,
                              char* dst) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const auto aligned = [](const void* p) {
    return reinterpret_cast<uintptr_t>(p) % alignof(char16_t) == 0;
  };
  if (to.number() == kCodePageUtf16Le && from.scheme() != EncodingScheme::Utf8 && aligned(dst)) {
    CodecResult r = from.decode(src, n, reinterpret_cast<char16_t*>(dst), true);
    r.written *= sizeof(char16_t);
    return r;
  }
  if (from.number() == kCodePageUtf16Le && to.scheme() != EncodingScheme::Utf8 && n % 2 == 0 &&
      aligned(src)) {
    CodecResult r = to.encode(reinterpret_cast<const char16_t*>(src), n / 2, dst, true);
    r.read *= sizeof(char16_t);
    return r;
  }
#endif
  return from.transcode(to, src, n, dst, true);
}

// The steps of the job's command.
const CommandRow& rowOf(const Job& job) { return commandRow(job.request.command); }

// Whether the job is one transcoding and nothing more (transcode, gb2utf8, utf82gb).
bool transcodesOnly(const Job& job) {
  const CommandRow& row = rowOf(job);
  return row.before == ScriptStep::None && row.after == ScriptStep::None &&
         row.from != kNoCodePage;
}

// Whether the job maps GB text's script and nothing more (chs2cht, cht2chs on GB).
bool mapsGbOnly(const Job& job) {
  return rowOf(job).from == kNoCodePage && job.request.textEncoding == kCodePageGbk;
}

// Completes a job with the encodings of its conversion step, as its converter has them.
int finished(Job& job) {
  const cli::StreamConverter converter(job.request);
  job.source = converter.sourceCodePage();
  job.target = converter.targetCodePage();
  return HANVERTO_OK;
}

}  // namespace

int lossStatus(const Losses& losses) {
  if (losses.invalid.count != 0 &&
      (losses.unmappable.count == 0 || losses.invalid.firstOffset <= losses.unmappable.firstOffset))
    return HANVERTO_ERROR_INVALID_INPUT;
  return HANVERTO_ERROR_UNMAPPABLE;
}

const Encoding* encodingOf(const hanverto_encoding* handle) {
  const auto* encoding = reinterpret_cast<const Encoding*>(handle);
  const EncodingList list = encodings();
  if (std::less<const Encoding*>()(encoding, list.begin()) ||
      !std::less<const Encoding*>()(encoding, list.end()))
    return nullptr;
  return encoding;
}

int makeConvertJob(const hanverto_encoding* from, const hanverto_encoding* to, unsigned flags,
                   Job& job) {
  const Encoding* source = encodingOf(from);
  const Encoding* target = encodingOf(to);
  if (source == nullptr || target == nullptr ||
      !flagsValid(flags, kMode | HANVERTO_NO_BYTE_ORDER_MARK))
    return HANVERTO_ERROR_INVALID_ARGUMENT;
  job = Job{};
  job.request.command = Command::Transcode;
  job.request.from = source->number;
  job.request.to = target->number;
  job.request.dropLacking = (flags & HANVERTO_LEAVE_OUT) != 0;
  job.request.startsOutput = (flags & HANVERTO_NO_BYTE_ORDER_MARK) == 0;
  job.strict = (flags & HANVERTO_STRICT) != 0;
  return finished(job);
}

int makeScriptJob(const hanverto_encoding* encoding, int target, int region, unsigned flags,
                  Job& job) {
  const Encoding* text = encodingOf(encoding);
  if (text == nullptr || (target != HANVERTO_TO_SIMPLIFIED && target != HANVERTO_TO_TRADITIONAL) ||
      (region != HANVERTO_REGION_TAIWAN && region != HANVERTO_REGION_HONG_KONG) ||
      !flagsValid(flags, HANVERTO_STRICT | HANVERTO_PHRASES))
    return HANVERTO_ERROR_INVALID_ARGUMENT;
  const bool toTraditional = target == HANVERTO_TO_TRADITIONAL;
  const WordingTable wording =
      wordingTableFor(toTraditional,
                      region == HANVERTO_REGION_HONG_KONG ? WordingRegion::HongKong
                                                          : WordingRegion::Taiwan,
                      (flags & HANVERTO_PHRASES) != 0);
  if (text->number == kCodePageGbk) {
    if (wording != WordingTable::None) return HANVERTO_ERROR_UNSUPPORTED;
  } else if (!cli::isScriptTextEncoding(text->number)) {
    return HANVERTO_ERROR_UNSUPPORTED;
  }
  job = Job{};
  job.request.command = toTraditional ? Command::Chs2Cht : Command::Cht2Chs;
  job.request.textEncoding = text->number;
  job.request.wording = wording;
  job.strict = (flags & HANVERTO_STRICT) != 0;
  job.heldSlack = mappingSlack(wording != WordingTable::None);
  job.growth = wordingGrowth(wording);
  return finished(job);
}

int makeCommandJob(int command, const hanverto_encoding* gb, unsigned flags, Job& job) {
  static constexpr Command kCommands[HANVERTO_COMMAND_COUNT] = {
      Command::Gb2Utf8, Command::Utf82Gb, Command::Gb2Big5,
      Command::Big52Gb, Command::Chs2Cht, Command::Cht2Chs};
  if (command < 0 || command >= HANVERTO_COMMAND_COUNT || !flagsValid(flags, kMode))
    return HANVERTO_ERROR_INVALID_ARGUMENT;
  const CommandRow& row = commandRow(kCommands[command]);
  const bool takesGbSide = row.from == kGbSideCodePage || row.to == kGbSideCodePage;
  job = Job{};
  if (gb != nullptr) {
    const Encoding* side = encodingOf(gb);
    if (!takesGbSide || side == nullptr || !isByteString(side->scheme))
      return HANVERTO_ERROR_INVALID_ARGUMENT;
    job.request.gbCodePage = side->number;
  }
  job.request.command = row.command;
  job.request.dropLacking = (flags & HANVERTO_LEAVE_OUT) != 0;
  job.strict = (flags & HANVERTO_STRICT) != 0;
  if (row.before != ScriptStep::None || row.after != ScriptStep::None)
    job.heldSlack = mappingSlack(false);
  return finished(job);
}

size_t wholeBound(const Job& job, size_t length) {
  if (mapsGbOnly(job)) return length;
  const CodePage* target = CodePage::find(job.target);
  if (target == nullptr) return 0;
  // Input units are at most input bytes; wording lengthens them at most `growth` times; the
  // "UTF-16" target starts with a mark.
  const size_t units = multiply(length, job.growth);
  const size_t mark = job.target == kCodePageUtf16 ? 2 : 0;
  const size_t bytes = target->maxEncodedBytes(units);
  return units > SIZE_MAX / 4 ? SIZE_MAX : add(bytes, mark);
}

size_t firstLoss(const Losses& losses) {
  size_t first = HANVERTO_NO_LOSS;
  if (losses.invalid.count != 0) first = static_cast<size_t>(losses.invalid.firstOffset);
  if (losses.unmappable.count != 0)
    first = std::min(first, static_cast<size_t>(losses.unmappable.firstOffset));
  return first;
}

void fillResult(hanverto_result* result, size_t read, size_t written, const Losses& losses) {
  if (result == nullptr) return;
  result->read = read;
  result->written = written;
  result->invalid = static_cast<size_t>(losses.invalid.count);
  result->unmappable = static_cast<size_t>(losses.unmappable.count);
  result->lost = result->invalid + result->unmappable;
  result->first_loss = firstLoss(losses);
  result->first_loss_length = result->lost != 0 ? losses.firstLength : 0;
}

size_t characterLength(unsigned encoding, const char* text, size_t n, size_t at) {
  if (at >= n) return 0;
  if (encoding == kCodePageUtf16) {
    const bool bigEndian = n >= 2 && text[0] == '\xFE' && text[1] == '\xFF';
    encoding = bigEndian ? kCodePageUtf16Be : kCodePageUtf16Le;
  }
  const CodePage* page = CodePage::find(encoding);
  if (page == nullptr) return 1;
  // One unit, or two for a character of a surrogate pair, which has no boundary after its first.
  size_t units = 1;
  size_t length = page->offsetOfUnit(text + at, n - at, 1);
  if (length == 0) length = page->offsetOfUnit(text + at, n - at, ++units);
  // A lead byte whose trail is ASCII is invalid alone; the ASCII byte is read again by itself.
  char16_t decoded[8];
  if (length > 1 && length <= 4 && page->decode(text + at, length, decoded, true).written > units)
    length = 1;
  return std::max<size_t>(length, 1);
}

int convertWhole(const Job& job, const char* src, size_t n, char* dst, hanverto_result* result) {
  if (transcodesOnly(job)) {
    // The usual case in one pass into the caller's buffer: no mark to read or write, no loss.
    if (job.target != kCodePageUtf16 && !mayStartWithMark(job.source, src, n)) {
      const CodecResult r = transcodeDirectly(*CodePage::find(job.source),
                                              *CodePage::find(job.target), src, n, dst);
      if (r.replaced == 0 && r.read == n) {
        fillResult(result, n, r.written, Losses{});
        return HANVERTO_OK;
      }
    }
  } else if (mapsGbOnly(job)) {
    // Invalid bytes are copied, so nothing is lost.
    const ScriptTarget target = rowOf(job).before == ScriptStep::ToTraditional
                                    ? ScriptTarget::Traditional
                                    : ScriptTarget::Simplified;
    if (n != 0) mapScriptGb(target, src, n, dst);
    fillResult(result, n, n, Losses{});
    return HANVERTO_OK;
  }

  // Marks, losses, script mappings, wording: the streaming converter, the whole text at once.
  cli::StreamConverter converter(job.request);
  cli::ByteBuffer out;
  Losses losses;
  try {
    converter.convert(src, n, true, out);
  } catch (const cli::MalformedInput& malformed) {
    losses.invalid.count = 1;
    losses.invalid.firstOffset = malformed.offset;
    losses.firstLength =
        characterLength(converter.sourceCodePage(), src, n, static_cast<size_t>(malformed.offset));
    fillResult(result, static_cast<size_t>(malformed.offset), 0, losses);
    return HANVERTO_ERROR_INVALID_INPUT;
  }
  losses.invalid = converter.invalid();
  losses.unmappable = converter.unmappable();
  const size_t first = firstLoss(losses);
  if (first != HANVERTO_NO_LOSS)
    losses.firstLength = characterLength(converter.sourceCodePage(), src, n, first);
  if (job.strict && first != HANVERTO_NO_LOSS) {
    fillResult(result, first, 0, losses);
    return lossStatus(losses);
  }
  if (!out.empty()) std::memcpy(dst, out.data(), out.size());
  fillResult(result, n, out.size(), losses);
  return HANVERTO_OK;
}

}  // namespace hanverto::library
