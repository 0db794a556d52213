#include <memory>
#include <mutex>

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
    t->weight[c] = isControl(u)                   ? kControl
                   : isHan(u)                     ? kUnseenHan
                   : (c >= 0xD800 && c <= 0xDBFF) ? kSupplementary
                                                  : kUnseenOther;
    t->script[c] = ScriptE;
    t->lean[c] = 0;
  }
  for (size_t i = 0; i < kModelRowCount; ++i) {
    const ModelRow& row = kModelRows[i];
    t->weight[row.code] = row.weight;
    t->script[row.code] = row.script;
    t->lean[row.code] = row.lean;
  }
  // Carriage returns were dropped from the corpus; in CR LF text they come with the line feeds.
  t->weight[u'\r'] = t->weight[u'\n'];
  // The low half of a surrogate pair: its high half carries the character's weight.
  for (unsigned c = 0xDC00; c <= 0xDFFF; ++c) t->weight[c] = 0;
  return t;
}

}  // namespace

const CharacterTables& characterTables() {
  static const std::unique_ptr<CharacterTables> tables = buildTables();
  return *tables;
}

}  // namespace hanverto::detection
