// The detector: decodes the window in each candidate encoding, a chunk at a time, drops those
// that fail to decode or fall hopelessly behind, weighs the first chunks of the others by the
// model, and checks that the winner decodes the rest of the window.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "conversion/codepage.h"
#include "conversion/detection.h"
#include "conversion/detection/detection_model.h"
#include "conversion/detection/table_decoder.h"

namespace hanverto {
namespace {

using detection::CharacterTables;
using detection::characterTables;

constexpr size_t kChunkBytes = 4096;
constexpr size_t kFirstRoundBytes = 1024;
// Only the characters of the first bytes are weighed; the rest of the window is only decoded.
constexpr size_t kWeighedBytes = 2 * kChunkBytes;
// Scores are in eighths of a nat (the log-likelihood of the text in that encoding).
constexpr int64_t kNat = 8;
// A candidate this far behind the best is never named, so it need not decode the rest.
constexpr int64_t kHopeless = 40 * kNat;
// The best must lead the next by this much to be named; else the detector is unsure.
constexpr int64_t kUnsureMargin = 3 * kNat;
// Each character of several bytes in well-formed UTF-8 weighs this much for the UTF-8 reading:
// text in another encoding is seldom well-formed UTF-8 for long.
constexpr int64_t kUtf8SequenceWeight = 2 * kNat;
// A Han, kana or Hangul character between two ASCII letters: Chinese, Japanese and Korean text
// seldom has one, a Latin word read in the wrong code page often.
constexpr int64_t kInsideLatinWordWeight = -6 * kNat;
// Below this mean weight per character the best decoding does not read as text.
constexpr int64_t kTextFloor = -12 * kNat;

// The language a family's text is weighed as: Chinese by the model; Korean and Japanese text
// (code pages 949 and 932, which read much Chinese text too) gets a flat weight for its own
// syllables so that it competes, and the model's for the rest.
// Text of a single-byte code page is weighed by the page's own model of byte pairs.
enum class Language { Chinese, Korean, Japanese, SingleByte };
constexpr int16_t kHangulWeight = -10 * kNat;  // about 1 in 20,000
constexpr int16_t kKanaWeight = -6 * kNat;     // about 1 in 400
// Their text starts this far behind: a detector for Chinese text meets Chinese text far more.
constexpr int64_t kOtherLanguagePrior = -12 * kNat;
// Single-byte readings weigh a byte of 0x80 and above by its share among those bytes after the one
// before; this is what their being such bytes weighs on top (the share of letters outside ASCII
// in those languages' text).
constexpr int64_t kHighByteWeight = -2 * kNat;

// The encodings a family tries in turn: the next only when one cannot decode the window (GBK
// before GB 18030). Big5 reads Big5-HKSCS's characters as private-use ones: a Big5 reading with
// one fails too, Big5-HKSCS comes next, and Big5 with private-use characters last.
struct Family {
  unsigned pages[3];
  size_t count;
  Language language;
  int prior = 0;  // single-byte code pages: how far behind Chinese text they start, in nats
};
constexpr Family kFamilies[] = {
    {{kCodePageUtf8}, 1, Language::Chinese},
    {{kCodePageGbk, kCodePageGb18030}, 2, Language::Chinese},
    {{kCodePageBig5, kCodePageBig5Hkscs, kCodePageBig5}, 3, Language::Chinese},
    {{kCodePageUtf16Le}, 1, Language::Chinese},
    {{kCodePageUtf16Be}, 1, Language::Chinese},
    {{949}, 1, Language::Korean},
    {{932}, 1, Language::Japanese},
    // Most used first: where two read the text alike, the first is named.
    {{1252}, 1, Language::SingleByte, -3},
    {{1250}, 1, Language::SingleByte, -4},
    {{1251}, 1, Language::SingleByte, -4},
    {{1253}, 1, Language::SingleByte, -5},
    {{1254}, 1, Language::SingleByte, -5},
    {{1255}, 1, Language::SingleByte, -5},
    {{1256}, 1, Language::SingleByte, -5},
    {{1257}, 1, Language::SingleByte, -5},
    {{1258}, 1, Language::SingleByte, -5},
    {{874}, 1, Language::SingleByte, -5},
};

struct Candidate {
  const Family* family;
  size_t pageIndex = 0;
  const CodePage* page = nullptr;
  const CodePageData* table = nullptr;  // a table code page's, decoded without CodePage
  const detection::SingleByteModel* model = nullptr;  // Language::SingleByte
  uint8_t previousClass = 0;                          // of the byte before pos
  uint8_t previousFlags[2] = {};                      // of the two units before pos
  size_t start = 0;                                   // after a byte-order mark
  size_t pos = 0;                                     // bytes decoded so far
  bool alive = true;
  bool finished = false;
  bool privateUse = false;  // Big5 failed on a private-use character, not on invalid bytes
  int64_t score = 0;
  size_t units = 0;  // weighed
  size_t controls = 0;
  size_t nuls = 0;
  size_t han = 0;
  int64_t hanScore = 0;  // what the Han characters weigh
  size_t simplifiedOnly = 0;
  size_t traditionalOnly = 0;
  int64_t lean = 0;

  void restart(size_t page) {
    pageIndex = page;
    this->page = CodePage::find(family->pages[page]);
    table = findEncoding(family->pages[page])->table;
    pos = start;
    finished = false;
    score = family->language == Language::Chinese      ? 0
            : family->language == Language::SingleByte ? family->prior * kNat
                                                       : kOtherLanguagePrior;
    model = family->language == Language::SingleByte ? detection::singleByteModel(family->pages[0])
                                                     : nullptr;
    previousClass = 0;
    previousFlags[0] = previousFlags[1] = 0;
    units = controls = nuls = han = simplifiedOnly = traditionalOnly = 0;
    hanScore = 0;
    lean = 0;
  }
};

static_assert(detection::kAsciiLetter == detection::kCjk << 1);

void weigh(Candidate& c, const char16_t* units, size_t n, const CharacterTables& t) {
  int64_t score = 0;
  int64_t lean = 0;
  size_t nuls = 0, controls = 0, han = 0, simplifiedOnly = 0, traditionalOnly = 0;
  // CJK characters inside Latin words, and characters outside ASCII (UTF-8's of several bytes).
  size_t inside = 0, nonAscii = 0;
  int64_t otherLanguageGain = 0, hanScore = 0;
  uint8_t before = c.previousFlags[0], last = c.previousFlags[1];
  const Language language = c.family->language;
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = units[i];
    const detection::CharacterEntry e = t.entry[u];
    score += e.weight;
    lean += e.lean;
    nuls += u == 0;
    controls += (e.flags & detection::kControlCharacter) != 0;
    han += (e.flags & detection::kHan) != 0;
    hanScore += (e.flags & detection::kHan) != 0 ? e.weight : 0;
    simplifiedOnly += e.flags & detection::kSimplifiedOnly;
    traditionalOnly += (e.flags & detection::kTraditionalOnly) != 0;
    // An ASCII letter, a CJK character and an ASCII letter (the middle one's flag shifted onto
    // the letters').
    inside += (before & last << 1 & e.flags & detection::kAsciiLetter) != 0;
    nonAscii += u >= 0x80 && (u < 0xDC00 || u > 0xDFFF);  // a pair's high half counts
    if (u >= CharacterTables::kFirstLetter && u < CharacterTables::kEndLetter) {
      otherLanguageGain += t.otherLanguageGain[u - CharacterTables::kFirstLetter];
    }
    before = last;
    last = e.flags;
  }
  c.previousFlags[0] = before;
  c.previousFlags[1] = last;
  score += static_cast<int64_t>(inside) * kInsideLatinWordWeight;
  const unsigned number = c.page->number();
  if (number == kCodePageUtf8) score += static_cast<int64_t>(nonAscii) * kUtf8SequenceWeight;
  if (number == kCodePageUtf8 || number == kCodePageUtf16Le || number == kCodePageUtf16Be) {
    score += otherLanguageGain;
  }
  // Korean and Japanese readings: their own syllables in place of the model's weights.
  if (language == Language::Korean || language == Language::Japanese) {
    for (size_t i = 0; i < n; ++i) {
      const char16_t u = units[i];
      if (language == Language::Korean && u >= 0xAC00 && u <= 0xD7A3) {
        score += kHangulWeight - t.entry[u].weight;
      } else if (language == Language::Japanese && u >= 0x3040 && u <= 0x30FF) {
        score += kKanaWeight - t.entry[u].weight;
      }
    }
  }
  c.score += score;
  c.lean += lean;
  c.units += n;
  c.nuls += nuls;
  c.controls += controls;
  c.han += han;
  c.hanScore += hanScore;
  c.simplifiedOnly += simplifiedOnly;
  c.traditionalOnly += traditionalOnly;
}

// Whether any unit is a private-use character (U+E000-U+F8FF); a loop without branches, which
// the compiler vectorizes.
bool hasPrivateUse(const char16_t* units, size_t n) {
  unsigned found = 0;
  for (size_t i = 0; i < n; ++i) found |= static_cast<uint16_t>(units[i] - 0xE000) < 0x1900;
  return found != 0;
}

// Whether the family's next encoding may read what its current one failed at: GB 18030 adds
// four-byte codes (a digit second) to GBK; Big5-HKSCS adds lead bytes Big5 lacks; Big5 with
// private-use characters is worth trying only when they were what Big5 failed on.
bool mayReadWhatFailed(const Candidate& c, std::string_view window, size_t failedAt) {
  if (c.pageIndex == 1 && c.family->count == 3) return c.privateUse;
  if (c.family->pages[c.pageIndex] != kCodePageGbk) return true;
  const size_t at = c.pos + failedAt;
  return failedAt != kNothingReplaced && at + 1 < window.size() && window[at + 1] >= '0' &&
         window[at + 1] <= '9';
}

// Decodes c's window up to byte `limit` (or its end), weighing the chunks that overlap
// [weighFrom, weighFrom + kWeighedBytes). A replacement moves the candidate to its family's next
// encoding, or drops it.
// A single-byte reading up to byte `limit`, decoded and weighed in one pass: ASCII weighs as in
// every other reading, a byte of 0x80 and above by the page's model of byte pairs, and ASCII after
// such a byte by how much more (or less) likely that byte makes it.
void advanceSingleByte(Candidate& c, std::string_view window, size_t limit, size_t weighFrom,
                       const CharacterTables& t) {
  const auto* p = reinterpret_cast<const unsigned char*>(window.data());
  const size_t end = std::min(limit, window.size());
  const detection::SingleByteModel& m = *c.model;
  const uint16_t* characters = c.table->singleByte;
  const size_t weighStart = std::min(std::max(c.pos, weighFrom), end);
  const size_t weighEnd = std::max(weighStart, std::min(end, weighFrom + kWeighedBytes));
  size_t i = c.pos;
  for (; i < weighStart; ++i) {
    if (p[i] >= 0x80 && characters[p[i]] == kInvalidByte) break;
  }
  int64_t score = 0;
  size_t nuls = 0, controls = 0;
  unsigned previous = c.previousClass;
  for (; i < weighEnd; ++i) {
    const unsigned char b = p[i];
    const char16_t u = b < 0x80 ? b : characters[b];
    if (u == kInvalidByte) break;
    const unsigned cls = m.byteClass[b];
    score += (b < 0x80 ? t.entry[b].weight : kHighByteWeight + m.emit[b]) + m.pair[previous][cls];
    nuls += b == 0;
    controls += (t.entry[u].flags & detection::kControlCharacter) != 0;
    previous = cls;
  }
  const size_t weighedHere = i - std::min(i, weighStart);
  for (; i < end && i >= weighEnd; ++i) {
    if (p[i] >= 0x80 && characters[p[i]] == kInvalidByte) break;
  }
  if (i < end) {  // a byte the page lacks
    c.alive = false;
    return;
  }
  c.previousClass = static_cast<uint8_t>(previous);
  c.score += score;
  c.units += weighedHere;
  c.nuls += nuls;
  c.controls += controls;
  c.pos = end;
  c.finished = end == window.size();
}

void advance(Candidate& c, std::string_view window, bool wholeText, size_t limit, size_t weighFrom,
             const CharacterTables& t) {
  if (c.model != nullptr) {
    if (c.alive && !c.finished) advanceSingleByte(c, window, limit, weighFrom, t);
    return;
  }
  char16_t units[kChunkBytes];
  const size_t n = window.size();
  while (c.alive && !c.finished && c.pos < limit) {
    const size_t len = std::min({kChunkBytes, n - c.pos, limit - c.pos});
    const bool atEnd = c.pos + len == n;
    const bool last = atEnd && wholeText;
    // The weighed part of a table code page without its lookup tables; past it, in a long
    // window, building them pays.
    const bool weighed = c.pos + len > weighFrom && c.pos < weighFrom + kWeighedBytes;
    const CodecResult r =
        c.table && c.pos < weighFrom + kWeighedBytes
            ? detection::decodeTableStrictly(
                  *c.table, reinterpret_cast<const unsigned char*>(window.data()) + c.pos, len,
                  units, last)
            : c.page->decode(window.data() + c.pos, len, units, last);
    const bool privateUseInBig5 =
        c.pageIndex == 0 && c.family->count == 3 && hasPrivateUse(units, r.written);
    // A character cut by the round's limit: the next round brings the rest.
    if (r.replaced == 0 && r.read == 0 && !atEnd && len < kChunkBytes) break;
    if (r.replaced != 0 || (r.read == 0 && !atEnd) || privateUseInBig5) {
      c.privateUse |= privateUseInBig5 && r.replaced == 0;
      if (c.pageIndex + 1 < c.family->count && mayReadWhatFailed(c, window, r.firstReplaced)) {
        c.restart(c.pageIndex + 1);
      } else {
        c.alive = false;
      }
      continue;
    }
    if (weighed) weigh(c, units, r.written, t);
    c.pos += r.read;
    // A window that is not the whole text may end inside a character: its bytes stay unread.
    if (atEnd) c.finished = true;
  }
}

// Reads candidates [begin, end) in rounds up to the end of the window, dropping those that fail or
// fall hopelessly behind the best of them (or `otherBest`, the best of others). Returns the best
// score of those left. Rounds grow from 1 KiB: most wrong readings fail or fall hopelessly behind
// within it.
int64_t runRounds(Candidate* begin, Candidate* end, int64_t otherBest, std::string_view window,
                  bool wholeText, size_t weighFrom, const CharacterTables& tables) {
  int64_t best = otherBest;
  for (size_t limit = kFirstRoundBytes;; limit += std::min(limit, kChunkBytes)) {
    bool pending = false;
    best = otherBest;
    for (Candidate* c = begin; c != end; ++c) {
      advance(*c, window, wholeText, limit, weighFrom, tables);
      if (c->alive) best = std::max(best, c->score);
      pending |= c->alive && !c->finished;
    }
    for (Candidate* c = begin; c != end; ++c) {
      // A reading with a NUL character is not text: the window is binary if every reading has one.
      if (c->alive && (c->score < best - kHopeless || c->nuls != 0)) c->alive = false;
    }
    if (!pending) break;
  }
  return best;
}

// Whether a reading is plainly Chinese text: many Han characters, a good share of all, and
// common ones. Single-byte code pages read such text as a jumble; they need not be weighed. (Text
// of other languages read in a Chinese code page has a few rare Han characters among letters.)
constexpr size_t kPlainlyChineseCharacters = 8;
constexpr size_t kPlainlyChineseShare = 4;            // at least one character in this many
constexpr int64_t kPlainlyChineseWeight = -9 * kNat;  // the mean per Han character, at least
bool plainlyChinese(const Candidate& c) {
  return c.family->language == Language::Chinese && c.han >= kPlainlyChineseCharacters &&
         kPlainlyChineseShare * c.han >= c.units &&
         c.hanScore >= kPlainlyChineseWeight * static_cast<int64_t>(c.han);
}

// The bytes of 0x80 and above that a window holds.
struct HighBytes {
  bool has[256] = {};
  explicit HighBytes(std::string_view window) {
    for (const char ch : window) has[static_cast<unsigned char>(ch)] = true;
  }
};

// Whether two single-byte readings give the window the same text: each byte of 0x80 and above in
// it is the same character in both.
bool readsAlike(const Candidate& a, const Candidate& b, const HighBytes& bytes) {
  if (a.model == nullptr || b.model == nullptr) return false;
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    if (bytes.has[byte] && a.table->singleByte[byte] != b.table->singleByte[byte]) return false;
  }
  return true;
}

DetectedScript scriptOf(const Candidate& c) {
  if (c.han == 0 || c.family->language != Language::Chinese) return DetectedScript::None;
  const size_t s = c.simplifiedOnly;
  const size_t t = c.traditionalOnly;
  if (s + t != 0) {
    if (std::min(s, t) >= 2 && 5 * std::min(s, t) >= s + t) return DetectedScript::Mixed;
    return s > t ? DetectedScript::Simplified : DetectedScript::Traditional;
  }
  // Only characters both scripts share: the code page of a script says it, else which script's
  // text has them more often.
  const unsigned number = c.page->number();
  if (number == kCodePageBig5 || number == kCodePageBig5Hkscs) return DetectedScript::Traditional;
  if (number == kCodePageGbk || number == kCodePageGb18030) return DetectedScript::Simplified;
  return c.lean >= 0 ? DetectedScript::Simplified : DetectedScript::Traditional;
}

int confidenceOf(int64_t margin) {
  const double p = 1.0 / (1.0 + std::exp(-static_cast<double>(margin) / kNat));
  return std::min(99, static_cast<int>(std::lround(100 * p)));
}

// How likely each reading is against the others, per cent: the scores are log-likelihoods in
// kNat steps, so each reading's likelihood over the sum of all, against the best to stay in range.
std::vector<int> sharesOf(const std::vector<const Candidate*>& alive) {
  std::vector<double> likelihood;
  double sum = 0;
  for (const Candidate* c : alive) {
    likelihood.push_back(std::exp(static_cast<double>(c->score - alive.front()->score) / kNat));
    sum += likelihood.back();
  }
  std::vector<int> shares;
  for (const double l : likelihood) shares.push_back(static_cast<int>(std::lround(100 * l / sum)));
  return shares;
}

// A byte-order mark decides, when the rest decodes (and, for UTF-16, readsAsText says whether it
// reads as text).
bool detectByMark(std::string_view window, bool wholeText, Detection& d, bool& readsAsText) {
  struct Mark {
    const char* bytes;
    size_t size;
    unsigned number;
  };
  static constexpr Mark kMarks[] = {{"\xEF\xBB\xBF", 3, kCodePageUtf8},
                                    {"\xFF\xFE", 2, kCodePageUtf16Le},
                                    {"\xFE\xFF", 2, kCodePageUtf16Be}};
  for (const Mark& mark : kMarks) {
    if (window.size() < mark.size || std::memcmp(window.data(), mark.bytes, mark.size) != 0) {
      continue;
    }
    const Family family{{mark.number}, 1, Language::Chinese};
    Candidate c;
    c.family = &family;
    c.start = mark.size;
    c.restart(0);
    advance(c, window, wholeText, window.size(), 0, characterTables());
    if (!c.alive || c.nuls != 0) return false;
    // FF FE and FE FF also start single-byte text ("яю" in windows-1251): the caller weighs the
    // whole when what follows the mark does not read as text.
    readsAsText =
        mark.number == kCodePageUtf8 || c.score >= kTextFloor * static_cast<int64_t>(c.units);
    d.kind = Detection::Kind::Encoding;
    d.encoding = findEncoding(mark.number);
    d.confidence = 100;
    d.byteOrderMark = true;
    d.script = scriptOf(c);
    d.characters = c.units;
    return true;
  }
  return false;
}

constexpr bool isControlByte(unsigned char b) {
  return (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1B) || b == 0x7F;
}

// Bytes other than printable ASCII: control bytes and those of 0x80 and above.
struct EvidenceBytes {
  bool is[256] = {};
  constexpr EvidenceBytes() {
    for (unsigned b = 0; b < 256; ++b)
      is[b] = b >= 0x80 || isControlByte(static_cast<unsigned char>(b));
  }
  constexpr bool operator[](unsigned char b) const { return is[b]; }
};
constexpr EvidenceBytes kEvidenceByte;

bool hasNul(std::string_view window) { return window.find('\0') != std::string_view::npos; }

// UTF-8 text but for a stray byte or a few: at least this many well-formed sequences of several
// bytes per ill-formed one.
constexpr size_t kMostlyUtf8Ratio = 32;

// UTF-8's well-formed sequences of several bytes in a window, and its ill-formed ones; it stops
// counting (invalid stays above the ratio) once the ill-formed ones are no longer rare.
struct Utf8Census {
  size_t multibyte = 0;
  size_t invalid = 0;
  size_t firstInvalid = 0;
};

Utf8Census utf8Census(std::string_view window, bool wholeText) {
  Utf8Census census;
  const auto* p = reinterpret_cast<const unsigned char*>(window.data());
  const size_t n = window.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    const size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                          : b >= 0xE0 && b <= 0xEF ? 3
                          : b >= 0xF0 && b <= 0xF4 ? 4
                                                   : 0;
    size_t k = 1;
    // The second byte's range depends on the first (no overlong forms, surrogates or values
    // past U+10FFFF).
    const unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    while (length != 0 && k < length && i + k < n && p[i + k] >= (k == 1 ? low : 0x80) &&
           p[i + k] <= (k == 1 ? high : 0xBF)) {
      ++k;
    }
    if (length != 0 && (k == length || (i + k == n && !wholeText))) {
      ++census.multibyte;
      i += k;
      continue;
    }
    if (census.invalid++ == 0) census.firstInvalid = i;
    i += std::max<size_t>(1, k);
    // Ill-formed sequences must stay rare from the start (a few may come early).
    if (census.invalid * kMostlyUtf8Ratio > census.multibyte + 4 * kMostlyUtf8Ratio) break;
  }
  return census;
}

// Detection by what the text reads as, a byte-order mark aside.
Detection detectByContent(std::string_view window, bool wholeText) {
  Detection d;

  // The first byte that is not printable ASCII: there is none in ASCII text, and ASCII before
  // it tells the encodings apart by nothing, so weighing starts at its chunk.
  const size_t firstEvidence = firstNonAsciiTextByte(window);
  if (firstEvidence == window.size()) {
    d.kind = Detection::Kind::Ascii;
    d.encoding = findEncoding(kCodePageUtf8);
    d.confidence = 100;
    return d;
  }
  const size_t weighFrom = firstEvidence / kChunkBytes * kChunkBytes;

  const CharacterTables& tables = characterTables();
  Candidate candidates[std::size(kFamilies)];
  for (size_t i = 0; i < std::size(kFamilies); ++i) {
    candidates[i].family = &kFamilies[i];
    candidates[i].restart(0);
  }
  // The Chinese, Japanese and Korean code pages and Unicode first; the single-byte code pages
  // then, unless the best reading so far is plainly Chinese text.
  Candidate* const firstSingleByte =
      std::find_if(std::begin(candidates), std::end(candidates),
                   [](const Candidate& c) { return c.family->language == Language::SingleByte; });
  const int64_t multiByteBest = runRounds(std::begin(candidates), firstSingleByte, INT64_MIN,
                                          window, wholeText, weighFrom, tables);
  const Candidate* leader = nullptr;
  for (const Candidate* c = std::begin(candidates); c != firstSingleByte; ++c) {
    if (c->alive && (leader == nullptr || c->score > leader->score)) leader = c;
  }
  if (leader != nullptr && plainlyChinese(*leader)) {
    for (Candidate* c = firstSingleByte; c != std::end(candidates); ++c) c->alive = false;
  } else {
    runRounds(firstSingleByte, std::end(candidates), multiByteBest, window, wholeText, weighFrom,
              tables);
    // The single-byte readings' best may leave multi-byte ones hopelessly behind.
    int64_t best = INT64_MIN;
    for (const Candidate& c : candidates) {
      if (c.alive) best = std::max(best, c.score);
    }
    for (Candidate& c : candidates) {
      if (c.alive && c.score < best - kHopeless) c.alive = false;
    }
  }

  std::vector<const Candidate*> alive;
  for (const Candidate& c : candidates) {
    if (c.alive) alive.push_back(&c);
  }
  std::stable_sort(alive.begin(), alive.end(),
                   [](const Candidate* a, const Candidate* b) { return a->score > b->score; });

  // UTF-8 with a few sequences that are not: no reading of the whole window is likely, and the
  // user needs to hear that it is UTF-8 but for those bytes, and where they are. (Plainly Chinese
  // text in another encoding is not such text: it need not be counted.)
  const bool clearMultiByteReading = !alive.empty() && plainlyChinese(*alive[0]);
  if (!candidates[0].alive && !clearMultiByteReading) {
    const Utf8Census census = utf8Census(window, wholeText);
    if (census.invalid != 0 && census.multibyte >= kMostlyUtf8Ratio * census.invalid &&
        !hasNul(window)) {
      d.kind = Detection::Kind::Unsure;
      d.invalidUtf8Sequences = census.invalid;
      d.firstInvalidUtf8Byte = census.firstInvalid;
      for (const Candidate& c : candidates) {
        if (c.alive) d.candidates.push_back(findEncoding(c.page->number()));
      }
      // Not weighed: each as likely as the others.
      for (size_t i = 0; i < d.candidates.size(); ++i) {
        d.candidateShares.push_back(static_cast<int>(100 / d.candidates.size()));
      }
      if (!d.candidates.empty()) d.encoding = d.candidates.front();
      return d;
    }
  }
  if (alive.empty()) {
    d.kind = Detection::Kind::Binary;
    return d;
  }

  // Single-byte readings of the same text: the most used code page of them is named.
  std::optional<HighBytes> highBytes;
  const int64_t topScore = alive.front()->score;
  if (std::any_of(alive.begin(), alive.end(), [](const Candidate* c) { return c->model; })) {
    highBytes.emplace(window);
  }
  if (alive.front()->model != nullptr) {
    for (size_t i = 1; i < alive.size(); ++i) {
      if (alive[i] < alive[0] && readsAlike(*alive[0], *alive[i], *highBytes)) {
        std::swap(alive[0], alive[i]);
      }
    }
  }
  const Candidate& best = *alive.front();
  if (best.nuls != 0 || 50 * best.controls > best.units) {
    d.kind = Detection::Kind::Binary;
    return d;
  }
  d.encoding = findEncoding(best.page->number());
  d.script = scriptOf(best);
  d.characters = best.units;
  // A rival that reads the window as the same text is no rival: the margin is to the first that
  // reads it otherwise.
  const Candidate* rival = nullptr;
  for (size_t i = 1; i < alive.size() && rival == nullptr; ++i) {
    if (!highBytes || !readsAlike(best, *alive[i], *highBytes)) rival = alive[i];
  }
  const int64_t margin = rival ? topScore - rival->score : INT64_MAX;
  // Well-formed UTF-8 with characters of several bytes is text by its form alone, however rare
  // the characters.
  const bool readsAsText = best.page->number() == kCodePageUtf8 ||
                           best.score >= kTextFloor * static_cast<int64_t>(best.units);
  if (margin < kUnsureMargin || !readsAsText) {
    d.kind = Detection::Kind::Unsure;
    // One of each set of single-byte readings that give the same text, with the shares of
    // those it stands for.
    const std::vector<int> shares = sharesOf(alive);
    std::vector<size_t> kept;
    for (size_t i = 0; i < alive.size(); ++i) {
      size_t same = kept.size();
      for (size_t k = 0; k < kept.size() && same == kept.size(); ++k) {
        if (highBytes && readsAlike(*alive[kept[k]], *alive[i], *highBytes)) same = k;
      }
      if (same == kept.size()) {
        kept.push_back(i);
        d.candidates.push_back(findEncoding(alive[i]->page->number()));
        d.candidateShares.push_back(shares[i]);
      } else {
        d.candidateShares[same] += shares[i];
      }
    }
    return d;
  }
  d.kind = Detection::Kind::Encoding;
  d.confidence = rival ? confidenceOf(margin) : 100;
  return d;
}

}  // namespace

Detection detectEncoding(std::string_view window, bool wholeText) {
  Detection d;
  if (window.empty()) return d;
  bool readsAsText = true;
  if (detectByMark(window, wholeText, d, readsAsText)) {
    if (readsAsText) return d;
    // A UTF-16 mark followed by what is not text: a reading of the whole that is sure wins.
    Detection plain = detectByContent(window, wholeText);
    return plain.kind == Detection::Kind::Encoding ? plain : d;
  }
  return detectByContent(window, wholeText);
}

size_t firstNonAsciiTextByte(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
  while (i < bytes.size() && !kEvidenceByte[p[i]]) ++i;
  return i;
}

const char* detectedScriptName(DetectedScript script) {
  switch (script) {
    case DetectedScript::Simplified:
      return "Simplified";
    case DetectedScript::Traditional:
      return "Traditional";
    case DetectedScript::Mixed:
      return "mixed";
    case DetectedScript::None:
      break;
  }
  return "";
}

const Encoding* plainlyNotGb(std::string_view window, bool wholeText) {
  // Fewer characters say too little to overrule what the user named ("a", a zero byte and one
  // GB character read as two UTF-16 characters too).
  constexpr size_t kFewestCharacters = 8;
  const Detection d = detectEncoding(window, wholeText);
  if (d.kind != Detection::Kind::Encoding) return nullptr;
  if (!d.byteOrderMark && (d.confidence < 99 || d.characters < kFewestCharacters)) return nullptr;
  const unsigned number = d.encoding->number;
  const bool unicode =
      number == kCodePageUtf8 || number == kCodePageUtf16Le || number == kCodePageUtf16Be;
  return unicode ? d.encoding : nullptr;
}

}  // namespace hanverto
