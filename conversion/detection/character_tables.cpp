/*
 * Gives each UTF-16 unit the weight, lean and flags that the detector adds up, in a table computed
 * at compile time. Defaults by character range come first, the Chinese model's rows then overwrite
 * them, and the other languages' gains come after, since they are differences from those weights.
 */
#include "conversion/detection/detection_model.h"
#include "conversion/generated/detection_model.h"

namespace hanverto::detection {
namespace {

// Escape counts as a control character here, though the detector's byte test lets it pass.
constexpr bool isControl(char16_t c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F ||
         (c >= 0x80 && c < 0xA0);
}

constexpr CharacterTables buildTables() {
  CharacterTables t{};
  // The counter is wider than char16_t, which would wrap at 0xFFFF and never end the loop.
  for (unsigned c = 0; c < 0x10000; ++c) {
    const char16_t u = static_cast<char16_t>(c);
    CharacterEntry& e = t.entry[c];
    e.weight = isControl(u)                   ? kControl
               : isHan(u)                     ? kUnseenHan
               : (c >= 0xD800 && c <= 0xDBFF) ? kSupplementary
               : (c >= 0xDC00 && c <= 0xDFFF) ? 0  // a pair's high half carries its weight
                                              : kUnseenOther;
    e.lean = 0;
    const bool cjk = isHan(u) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7A3);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    e.flags = static_cast<uint8_t>((isHan(u) ? kHan : 0) | (isControl(u) ? kControlCharacter : 0) |
                                   (cjk ? kCjk : 0) | (letter ? kAsciiLetter : 0));
  }
  for (const ModelRow& row : kModelRows) {
    CharacterEntry& e = t.entry[row.code];
    e.weight = row.weight;
    e.lean = row.lean;
    // Adds the script bit to the range flags: an ideograph's 20 (kHan and kCjk) becomes 21 when
    // Simplified only.
    e.flags = static_cast<uint8_t>(e.flags | (row.script == ScriptS   ? kSimplifiedOnly
                                              : row.script == ScriptT ? kTraditionalOnly
                                                                      : 0));
  }
  // Other languages' letters, where their text has them more often than Chinese text does.
  for (const OtherRow& row : kOtherRows) {
    // A letter still at -160 with a row of -60 gains 100; a row of -170 leaves the gain zero.
    const int16_t weight = t.entry[row.code].weight;
    if (row.weight > weight) {
      t.otherLanguageGain[row.code - CharacterTables::kFirstLetter] =
          static_cast<int16_t>(row.weight - weight);
    }
  }
  // Carriage returns were dropped from the corpus; in CR LF text they come with the line feeds.
  t.entry[u'\r'].weight = t.entry[u'\n'].weight;
  return t;
}

constexpr CharacterTables kTables = buildTables();

}  // namespace

const CharacterTables& characterTables() { return kTables; }

const SingleByteModel* singleByteModel(unsigned page) {
  // Iterates by reference, so the returned pointer outlives the loop.
  for (const SingleByteModel& model : kSingleByteModels) {
    if (model.page == page) return &model;
  }
  return nullptr;
}

}  // namespace hanverto::detection
