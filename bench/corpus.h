#pragma once
// The benchmark corpus: real Simplified and Traditional Chinese text and ASCII text, built by
// bench/make-corpus from Debian packages into $HANVERTO_CORPUS_DIR (default build/corpus).
// The files are UTF-8; the code-page and UTF-16 forms are made here, once, with our own code
// pages. Each accessor loads on first use; a missing corpus ends the program with a message
// saying how to build it.

#include <string>

namespace hanverto::bench {

const std::string& corpusUtf8Simplified();
const std::string& corpusUtf8Traditional();
const std::string& corpusGb();    // Simplified, code page 936
const std::string& corpusBig5();  // Traditional, code page 950
const std::string& corpusAscii();  // ASCII, so the same bytes in UTF-8, 936 and 950
const std::u16string& corpusUtf16Simplified();
const std::u16string& corpusUtf16Traditional();

}  // namespace hanverto::bench
