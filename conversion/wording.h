#pragma once
// Regional wording of Unicode Chinese text: mainland words to Taiwan ones (软件 → 軟體) after the
// Simplified → Traditional mapping, Taiwan words back before Traditional → Simplified, and Hong
// Kong forms and words. Words change length, so this runs on UTF-8 only (the command line's
// UTF-8, UTF-16 and GB 18030 paths), never on GB or Big5 text. Policy:
// conversion/wording/README.md.

#include <cstddef>
#include <string>
#include <string_view>

namespace hanverto {

enum class WordingRegion { Taiwan, HongKong };

// One of the generated tables, each applied to the text on its side of the script mapping.
enum class WordingTable {
  None,                 // Taiwan forms without --phrases: the script mapping already gives them
  ToTaiwanPhrases,      // after Simplified → Traditional: mainland words → Taiwan words
  ToHongKong,           // after Simplified → Traditional: Taiwan forms → Hong Kong forms
  ToHongKongPhrases,    // the same, with Hong Kong words
  FromTaiwanPhrases,    // before Traditional → Simplified: Taiwan words → mainland words
  FromHongKong,         // before Traditional → Simplified: Hong Kong forms → standard forms
  FromHongKongPhrases,  // the same, with Hong Kong words
};

// The table of a conversion to Traditional (true) or to Simplified (false).
WordingTable wordingTableFor(bool toTraditional, WordingRegion region, bool phrases);

// The wording of a whole UTF-8 (or UTF-16) text. Bytes that are not well-formed UTF-8, and lone
// surrogates, are copied unchanged and never take part in a word.
std::string convertWording(WordingTable table, std::string_view utf8);
std::u16string convertWording(WordingTable table, std::u16string_view utf16);

// The same for text that arrives in chunks: the concatenated output of any sequence of feed()
// calls followed by finish() equals convertWording() of the concatenated input, wherever it was
// split (even inside a character). A word's replacement can depend on the characters up to
// twice the longest key's length after its start and one key's length before it, so feed()
// holds that much back and keeps that much written text as context.
template <typename Char>
class BasicWordingStream {
 public:
  explicit BasicWordingStream(WordingTable table) : table_(table) {}

  // Converts what can be decided of data[0..n) and appends it to out.
  void feed(const Char* data, size_t n, std::basic_string<Char>& out);
  // Converts and appends everything held back; the stream is then ready for a new text.
  void finish(std::basic_string<Char>& out);

 private:
  void run(bool final, std::basic_string<Char>& out);

  WordingTable table_;
  std::basic_string<Char> buffer_;  // context (already written) + units not yet written
  size_t written_ = 0;              // units at the front of buffer_ that were already written
  size_t floorChars_ = 0;           // characters of the written context a word may not start in
};

using WordingStream = BasicWordingStream<char>;           // UTF-8
using Utf16WordingStream = BasicWordingStream<char16_t>;  // UTF-16

}  // namespace hanverto
