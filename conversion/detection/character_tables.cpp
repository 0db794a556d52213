#include <memory>

#include "conversion/detection/detection_model.h"

namespace hanverto::detection {

namespace {

bool isControl(char16_t c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F ||
         (c >= 0x80 && c < 0xA0);
}

std::unique_ptr<CharacterTables> buildTables() {
  auto t = std::make_unique<CharacterTables>();
  for (unsigned c = 0; c < 0x10000; ++c) {
    const char16_t u = static_cast<char16_t>(c);
    CharacterEntry& e = t->entry[c];
    e.weight = isControl(u)                   ? kControl
               : isHan(u)                     ? kUnseenHan
               : (c >= 0xD800 && c <= 0xDBFF) ? kSupplementary
                                              : kUnseenOther;
    e.lean = 0;
    e.flags = (isHan(u) ? kHan : 0) | (isControl(u) ? kControlCharacter : 0);
  }
  for (size_t i = 0; i < kModelRowCount; ++i) {
    const ModelRow& row = kModelRows[i];
    CharacterEntry& e = t->entry[row.code];
    e.weight = row.weight;
    e.lean = row.lean;
    e.flags |= row.script == ScriptS   ? kSimplifiedOnly
               : row.script == ScriptT ? kTraditionalOnly
                                       : 0;
  }
  // Carriage returns were dropped from the corpus; in CR LF text they come with the line feeds.
  t->entry[u'\r'].weight = t->entry[u'\n'].weight;
  // The low half of a surrogate pair: its high half carries the character's weight.
  for (unsigned c = 0xDC00; c <= 0xDFFF; ++c) t->entry[c].weight = 0;
  return t;
}

}  // namespace

const CharacterTables& characterTables() {
  static const std::unique_ptr<CharacterTables> tables = buildTables();
  return *tables;
}

}  // namespace hanverto::detection
