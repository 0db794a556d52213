/*
 * Supplies the benchmarks' input text. The UTF-8 files are read from disk as they are, the two
 * Chinese ones are decoded to UTF-16, and the code-page forms are encoded from that UTF-16. Each
 * form sits in a function-local static whose initializer calls the accessor it derives from, so
 * callers may ask in any order and the references stay good until the program exits. A problem
 * that would leave a form unusable ends in fail(), so callers get no error to check.
 */
#include "bench/corpus.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "conversion/codepage.h"

namespace hanverto::bench {
namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "hanverto-bench: %s\n", message.c_str());
  std::exit(1);
}

// $HANVERTO_CORPUS_DIR, or build/corpus in the source tree that holds this program's build
// directory (build-*/hanverto-bench -> build/corpus), which is where bench/make-corpus writes.
std::string corpusDir() {
  // A variable that is set but empty counts as unset.
  if (const char* dir = std::getenv("HANVERTO_CORPUS_DIR"); dir && *dir) return dir;
  char exe[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length. Each pass
  // of the loop below then cuts the last slash and what follows it: /src/build-x/hanverto-bench
  // becomes /src/build-x, then /src.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) fail("cannot locate the program; set HANVERTO_CORPUS_DIR");
  std::string path(exe, static_cast<size_t>(n));
  for (int up = 0; up < 2; ++up) path.erase(path.find_last_of('/'));
  return path + "/build/corpus";
}

std::string readCorpusFile(const char* name) {
  std::string path = corpusDir() + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    fail(path + " is missing: run bench/make-corpus (it writes to $HANVERTO_CORPUS_DIR, " +
         "default build/corpus)");
  std::ostringstream text;
  text << in.rdbuf();
  if (text.str().empty()) fail(path + " is empty: run bench/make-corpus again");
  return text.str();
}

const CodePage& codePage(unsigned number) {
  const CodePage* cp = CodePage::find(number);
  if (!cp) fail("code page " + std::to_string(number) + " is not available");
  return *cp;
}

std::u16string toUtf16(const std::string& utf8, const char* name) {
  // The buffer starts at the decoder's upper bound for this many bytes and is cut to the units
  // written. A single replaced character is fatal, since the forms derived from this text would
  // carry it.
  std::u16string units(CodePage::maxDecodedUnits(utf8.size()), u'\0');
  CodecResult r = codePage(65001).decode(utf8.data(), utf8.size(), units.data());
  if (r.replaced != 0) fail(std::string(name) + " is not valid UTF-8: run bench/make-corpus again");
  units.resize(r.written);
  return units;
}

// Unlike in toUtf16, replacements are only noted here; the name serves just that note.
std::string encode(const std::u16string& units, unsigned number, const char* name) {
  const CodePage& cp = codePage(number);
  std::string bytes(cp.maxEncodedBytes(units.size()), '\0');
  CodecResult r = cp.encode(units.data(), units.size(), bytes.data());
  // make-corpus keeps only characters the code page has, so any '?' here is a table difference
  // worth knowing about; the text is still a fair benchmark input.
  if (r.replaced != 0)
    std::fprintf(stderr, "hanverto-bench: note: %zu characters of %s are not in code page %u\n",
                 r.replaced, name, number);
  bytes.resize(r.written);
  return bytes;
}

}  // namespace

const std::string& corpusUtf8Simplified() {
  static const std::string text = readCorpusFile("simplified.txt");
  return text;
}

const std::string& corpusUtf8Traditional() {
  static const std::string text = readCorpusFile("traditional.txt");
  return text;
}

const std::string& corpusAscii() {
  static const std::string text = readCorpusFile("ascii.txt");
  return text;
}

const std::u16string& corpusUtf16Simplified() {
  static const std::u16string text = toUtf16(corpusUtf8Simplified(), "simplified.txt");
  return text;
}

const std::u16string& corpusUtf16Traditional() {
  static const std::u16string text = toUtf16(corpusUtf8Traditional(), "traditional.txt");
  return text;
}

const std::string& corpusGb() {
  static const std::string text = encode(corpusUtf16Simplified(), 936, "simplified.txt");
  return text;
}

const std::string& corpusBig5() {
  static const std::string text = encode(corpusUtf16Traditional(), 950, "traditional.txt");
  return text;
}

}  // namespace hanverto::bench
