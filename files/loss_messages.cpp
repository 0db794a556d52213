/*
 * Turns the two loss tallies of a StreamConverter, invalid input and characters the target lacks,
 * into message text. A tally with a count of 0 means that kind of loss did not occur. The strict
 * error reports one loss, while the summary gives a line to each kind that occurred; both take
 * their encoding names and positions from the same helpers.
 */
#include "files/loss_messages.h"

#include <cstdio>

#include "conversion/codepage_services.h"
#include "conversion/encodings.h"

namespace hanverto::files {
namespace {

// Whether invalid input becomes U+FFFD in the target, rather than '?': whether the target has it.
bool writesReplacementCharacter(unsigned number) {
  const char16_t replacement = 0xFFFD;
  char bytes[8];
  // Encodes U+FFFD as a trial: no replacement counted means the target has it. The result of find
  // is used unchecked, so the number must be a known code page.
  return CodePage::find(number)->encode(&replacement, 1, bytes).replaced == 0;
}

std::string charText(char32_t c) {
  char text[16];
  // Pads to four digits and grows when needed: U+000A, U+20000.
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

std::string where(const LossTally& t) {
  return "byte " + std::to_string(t.firstOffset) + ", line " + std::to_string(t.firstLine);
}

// "1 character", "3 characters".
std::string counted(uint64_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

}  // namespace

std::string codePageText(unsigned number) {
  if (number == kCodePageGb18030) return "GB18030 (code page 54936)";
  // Dereferenced unchecked, so the number must be a registered encoding.
  const Encoding& e = *findEncoding(number);
  if (e.scheme != EncodingScheme::Table) return e.name;
  return "code page " + std::to_string(number);
}

std::string strictFailureText(const std::string& name, const StreamConverter& c) {
  const LossTally invalid = c.invalid();
  const LossTally unmappable = c.unmappable();
  // Call this only after a loss: with both counts 0 it would report an unmappable character that
  // never occurred. On equal offsets the invalid input wins; with invalid at 10 and unmappable at
  // 4, the unmappable character is reported.
  if (invalid.count != 0 &&
      (unmappable.count == 0 || invalid.firstOffset <= unmappable.firstOffset)) {
    return name + ": not valid " + codePageText(c.sourceCodePage()) + " text at " + where(invalid);
  }
  return name + ": " + charText(unmappable.firstChar) + " at " + where(unmappable) + " is not in " +
         codePageText(c.targetCodePage());
}

std::vector<std::string> lossLines(const std::string& name, const StreamConverter& c,
                                   bool dropLacking, bool copied) {
  std::vector<std::string> lines;
  const LossTally invalid = c.invalid();
  const LossTally unmappable = c.unmappable();
  if (invalid.count != 0) {
    const std::string became =
        copied ? "were copied unchanged"
               : std::string("became ") +
                     (writesReplacementCharacter(c.targetCodePage()) ? "U+FFFD" : "'?'");
    lines.push_back(name + ": " + counted(invalid.count, "invalid byte sequence") + " in " +
                    codePageText(c.sourceCodePage()) + " input " + became + " (the first at " +
                    where(invalid) + ")");
  }
  if (unmappable.count != 0) {
    // The verb agrees with the count only when characters are left out, as "became" fits both.
    lines.push_back(name + ": " + counted(unmappable.count, "character") + " not in " +
                    codePageText(c.targetCodePage()) +
                    (dropLacking ? (unmappable.count == 1 ? " was left out" : " were left out")
                                 : " became '?'") +
                    " (the first is " + charText(unmappable.firstChar) + " at " +
                    where(unmappable) + ")");
  }
  return lines;
}

}  // namespace hanverto::files
