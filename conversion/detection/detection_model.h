#pragma once
// The layout of the detector's generated model (generated/detection_model.h) and the lookup
// table built from it.

#include <cstddef>
#include <cstdint>

namespace hanverto::detection {

// A character's script: either, Simplified only, Traditional only.
enum ModelScript : uint8_t { ScriptE, ScriptS, ScriptT };

struct ModelRow {
  char16_t code;
  int16_t weight;  // log-probability in Chinese text, in eighths of a nat
  int8_t lean;     // log(share in Simplified / share in Traditional), in half nats
  ModelScript script;
};

// A letter of another language's alphabet (U+0080 to U+1FFF): its log-probability in a mix of
// those languages' texts, in eighths of a nat. Weighs UTF-8 and UTF-16 readings of their
// text, where it beats what the Chinese text gives the character.
struct OtherRow {
  char16_t code;
  int16_t weight;
};

// The model of a single-byte code page's text, from its languages' text in it. Bytes below 0x80
// fall into four classes (lower-case vowels, lower-case consonants, upper-case letters, the rest);
// the most frequent bytes above into classes of their own, the others into one. In eighths of a
// nat.
constexpr size_t kByteClasses = 49;
constexpr uint8_t kSharedHighClass = kByteClasses - 1;
struct SingleByteModel {
  uint16_t page;
  uint8_t byteClass[256];
  int8_t emit[256];  // log P(byte | its class), 0 for a class of its own
  // After a class: log P(class | the class before, a byte of 0x80 and above) for those classes;
  // for the ASCII classes after one of those, log P(class | the class before, ASCII) / P(class |
  // ASCII), at most one nat.
  int8_t pair[kByteClasses][kByteClasses];
};

// The model of a single-byte code page, or nullptr.
const SingleByteModel* singleByteModel(unsigned page);

// Weights of what the model never saw, in eighths of a nat.
constexpr int16_t kUnseenHan = -120;      // a CJK ideograph
constexpr int16_t kUnseenOther = -160;    // any other character, private use, a lone surrogate
constexpr int16_t kControl = -240;        // a control character other than tab and line ends
constexpr int16_t kSupplementary = -150;  // a character beyond U+FFFF (its high surrogate)

// What the detector counts of a character, in CharacterEntry::flags.
constexpr uint8_t kSimplifiedOnly = 1;
constexpr uint8_t kTraditionalOnly = 2;
constexpr uint8_t kHan = 4;
constexpr uint8_t kControlCharacter = 8;
constexpr uint8_t kCjk = 16;          // Han, kana or Hangul
constexpr uint8_t kAsciiLetter = 32;  // A-Z, a-z

// All the detector reads of one UTF-16 unit, in one load.
struct CharacterEntry {
  int16_t weight;
  int8_t lean;
  uint8_t flags;
};

// Per UTF-16 unit, built from the rows when the library is compiled: a process that detects
// only touches the pages of it that its text needs.
struct CharacterTables {
  CharacterEntry entry[0x10000];
  // UTF-8 and UTF-16 readings: how much more the other languages' text has each letter of
  // U+0080 to U+1FFF than Chinese text (never less than nothing). Readings in the Chinese,
  // Japanese and Korean code pages, whose Greek, Cyrillic and Latin letters are Chinese text's
  // symbols, do without.
  static constexpr char16_t kFirstLetter = 0x80, kEndLetter = 0x2000;
  int16_t otherLanguageGain[kEndLetter - kFirstLetter];
};
const CharacterTables& characterTables();

constexpr bool isHan(char16_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF);
}

}  // namespace hanverto::detection
