// The detector: decodes the window in each candidate encoding, a chunk at a time, drops those
// that fail to decode or fall hopelessly behind, weighs the first chunks of the others by the
// model, and checks that the winner decodes the rest of the window.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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
// Below this mean weight per character the best decoding does not read as text.
constexpr int64_t kTextFloor = -12 * kNat;

// The language a family's text is weighed as: Chinese by the model; Korean and Japanese text
// (code pages 949 and 932, which read much Chinese text too) gets a flat weight for its own
// syllables so that it competes, and the model's for the rest.
enum class Language { Chinese, Korean, Japanese };
constexpr int16_t kHangulWeight = -10 * kNat;  // about 1 in 20,000
constexpr int16_t kKanaWeight = -6 * kNat;     // about 1 in 400
// Their text starts this far behind: a detector for Chinese text meets Chinese text far more.
constexpr int64_t kOtherLanguagePrior = -12 * kNat;

// The encodings a family tries in turn: the next only when one cannot decode the window (GBK
// before GB 18030). Big5 reads Big5-HKSCS's characters as private-use ones: a Big5 reading with
// one fails too, Big5-HKSCS comes next, and Big5 with private-use characters last.
struct Family {
  unsigned pages[3];
  size_t count;
  Language language;
};
constexpr Family kFamilies[] = {
    {{kCodePageUtf8}, 1, Language::Chinese},
    {{kCodePageGbk, kCodePageGb18030}, 2, Language::Chinese},
    {{kCodePageBig5, kCodePageBig5Hkscs, kCodePageBig5}, 3, Language::Chinese},
    {{kCodePageUtf16Le}, 1, Language::Chinese},
    {{kCodePageUtf16Be}, 1, Language::Chinese},
    {{949}, 1, Language::Korean},
    {{932}, 1, Language::Japanese},
};
// Tried when no family decodes the window: named only as candidates.
constexpr unsigned kOtherPages[] = {1252};

struct Candidate {
  const Family* family;
  size_t pageIndex = 0;
  const CodePage* page = nullptr;
  const CodePageData* table = nullptr;  // a table code page's, decoded without CodePage
  size_t start = 0;                     // after a byte-order mark
  size_t pos = 0;                       // bytes decoded so far
  bool alive = true;
  bool finished = false;
  bool privateUse = false;  // Big5 failed on a private-use character, not on invalid bytes
  int64_t score = 0;
  size_t units = 0;  // weighed
  size_t controls = 0;
  size_t nuls = 0;
  size_t han = 0;
  size_t simplifiedOnly = 0;
  size_t traditionalOnly = 0;
  int64_t lean = 0;

  void restart(size_t page) {
    pageIndex = page;
    this->page = CodePage::find(family->pages[page]);
    table = findEncoding(family->pages[page])->table;
    pos = start;
    finished = false;
    score = family->language == Language::Chinese ? 0 : kOtherLanguagePrior;
    units = controls = nuls = han = simplifiedOnly = traditionalOnly = 0;
    lean = 0;
  }
};

void weigh(Candidate& c, const char16_t* units, size_t n, const CharacterTables& t) {
  int64_t score = 0;
  int64_t lean = 0;
  size_t nuls = 0, controls = 0, han = 0, simplifiedOnly = 0, traditionalOnly = 0;
  const Language language = c.family->language;
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = units[i];
    const detection::CharacterEntry e = t.entry[u];
    score += e.weight;
    lean += e.lean;
    nuls += u == 0;
    controls += (e.flags & detection::kControlCharacter) != 0;
    han += (e.flags & detection::kHan) != 0;
    simplifiedOnly += e.flags & detection::kSimplifiedOnly;
    traditionalOnly += (e.flags & detection::kTraditionalOnly) != 0;
  }
  // Korean and Japanese readings: their own syllables in place of the model's weights.
  if (language != Language::Chinese) {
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
void advance(Candidate& c, std::string_view window, bool wholeText, size_t limit, size_t weighFrom,
             const CharacterTables& t) {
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

// Whether the page decodes the whole window strictly.
bool decodesStrictly(const CodePage& page, std::string_view window, bool wholeText) {
  const Family family{{page.number()}, 1, Language::Chinese};
  Candidate c;
  c.family = &family;
  c.restart(0);
  advance(c, window, wholeText, window.size(), 0, characterTables());
  return c.alive;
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

// A byte-order mark decides, when the rest decodes.
bool detectByMark(std::string_view window, bool wholeText, Detection& d) {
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

bool hasControlBytes(std::string_view window) {
  return std::any_of(window.begin(), window.end(),
                     [](char c) { return isControlByte(static_cast<unsigned char>(c)); });
}

}  // namespace

Detection detectEncoding(std::string_view window, bool wholeText) {
  Detection d;
  if (window.empty()) return d;
  if (detectByMark(window, wholeText, d)) return d;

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
  // Rounds grow from 1 KiB: most wrong readings fail or fall hopelessly behind within it.
  for (size_t limit = kFirstRoundBytes;; limit += std::min(limit, kChunkBytes)) {
    bool pending = false;
    int64_t best = INT64_MIN;
    for (Candidate& c : candidates) {
      advance(c, window, wholeText, limit, weighFrom, tables);
      if (c.alive) best = std::max(best, c.score);
      pending |= c.alive && !c.finished;
    }
    for (Candidate& c : candidates) {
      if (c.alive && c.score < best - kHopeless) c.alive = false;
    }
    if (!pending) break;
  }

  std::vector<const Candidate*> alive;
  for (const Candidate& c : candidates) {
    if (c.alive) alive.push_back(&c);
  }
  std::stable_sort(alive.begin(), alive.end(),
                   [](const Candidate* a, const Candidate* b) { return a->score > b->score; });

  if (alive.empty()) {
    for (const unsigned number : kOtherPages) {
      const CodePage* page = CodePage::find(number);
      if (page && !hasControlBytes(window) && decodesStrictly(*page, window, wholeText)) {
        d.candidates.push_back(findEncoding(number));
      }
    }
    d.kind = d.candidates.empty() ? Detection::Kind::Binary : Detection::Kind::Unsure;
    if (!d.candidates.empty()) d.encoding = d.candidates.front();
    // Not weighed: each as likely as the others.
    for (size_t i = 0; i < d.candidates.size(); ++i) {
      d.candidateShares.push_back(static_cast<int>(100 / d.candidates.size()));
    }
    return d;
  }

  const Candidate& best = *alive.front();
  if (best.nuls != 0 || 50 * best.controls > best.units) {
    d.kind = Detection::Kind::Binary;
    return d;
  }
  d.encoding = findEncoding(best.page->number());
  d.script = scriptOf(best);
  d.characters = best.units;
  const int64_t margin = alive.size() > 1 ? best.score - alive[1]->score : INT64_MAX;
  // Well-formed UTF-8 with characters of several bytes is text by its form alone, however rare
  // the characters.
  const bool readsAsText = best.page->number() == kCodePageUtf8 ||
                           best.score >= kTextFloor * static_cast<int64_t>(best.units);
  if (margin < kUnsureMargin || !readsAsText) {
    d.kind = Detection::Kind::Unsure;
    for (const Candidate* c : alive) d.candidates.push_back(findEncoding(c->page->number()));
    d.candidateShares = sharesOf(alive);
    return d;
  }
  d.kind = Detection::Kind::Encoding;
  d.confidence = alive.size() > 1 ? confidenceOf(margin) : 100;
  return d;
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
