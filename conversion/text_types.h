#pragma once
// The two string types every conversion passes around.

#include <string>

namespace hanverto {

// A length-counted byte string whose bytes are characters in a code page that its user names
// (936, 950 or the user code page). It may be empty and may hold zero bytes.
using AnsiText = std::string;

// A length-counted string of UTF-16 code units.
using WideText = std::u16string;

}  // namespace hanverto
