#pragma once
// Encoding detection: which of the registry's encodings a piece of text is in, and for Chinese
// text whether it is written in Simplified or Traditional characters. Used by `hanverto-convert
// detect` and `--from auto`; no Qt, so the window can use it too.
//
// The detector only ever names an encoding that decodes the whole window without a replacement
// (the registry's codecs, strictly; a character cut by the end of a window that is not the whole
// input is allowed). Among those it weighs how likely each decoding is as Chinese text, by the
// frequencies of characters in Chinese text (a model generated from our corpus,
// tools/gen_detection_model.py), and says "unsure" with the candidates when they are too close.

#include <cstddef>
#include <string_view>
#include <vector>

#include "conversion/encodings.h"

namespace hanverto {

enum class DetectedScript {
  None,  // no Chinese characters
  Simplified,
  Traditional,
  Mixed,  // both, each in a good share
};

struct Detection {
  enum class Kind {
    Encoding,  // `encoding` it is
    Ascii,     // only ASCII characters: every ASCII-compatible encoding reads it (encoding: UTF-8)
    Unsure,    // the evidence is too weak: `candidates`, most likely first
    Binary,    // not text: control characters or no encoding decodes it
    Empty,     // no bytes
  };
  Kind kind = Kind::Empty;
  const Encoding* encoding = nullptr;  // Encoding and Ascii; the most likely one when Unsure
  int confidence = 0;                  // per cent, for Encoding and Ascii
  DetectedScript script = DetectedScript::None;
  bool byteOrderMark = false;               // the text starts with the encoding's byte-order mark
  size_t characters = 0;                    // of the reading weighed (at most the first 8 KiB)
  std::vector<const Encoding*> candidates;  // Unsure: each decodes the window
  // Unsure: per candidate, how likely its reading is against the others', per cent (they add up
  // to about 100): the weighed likelihoods, each against their sum.
  std::vector<int> candidateShares;
};

// Detects the encoding of window, the first bytes of a text; wholeText says whether it is all of
// it (when it is not, the last character may be cut short).
Detection detectEncoding(std::string_view window, bool wholeText);

// Where the first byte is that is not printable ASCII (a byte of 0x80 or above, or a control
// byte other than tab, line ends, form feed and escape): bytes.size() when there is none, and
// the text is ASCII so far.
size_t firstNonAsciiTextByte(std::string_view bytes);

// "Simplified", "Traditional", "mixed", or "" for None.
const char* detectedScriptName(DetectedScript script);

// Whether the text is plainly not in a GB code page (936, GB 18030): a UTF-8 or UTF-16 byte-order
// mark, or UTF-8 or UTF-16 text that the detector is sure of, of at least a few characters.
// Returns the registry row it is in, or nullptr.
const Encoding* plainlyNotGb(std::string_view window, bool wholeText);

}  // namespace hanverto
