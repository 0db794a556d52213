#pragma once
// Big5 (code page 950) <-> GB (code page 936), changing the script on the GB side.

#include "conversion/text_types.h"

namespace hanverto {

// Big5 text -> GB text written with Simplified characters. Reads s up to its first zero byte.
AnsiText Big52GB(AnsiText s);

// GB text -> Big5 text written with Traditional characters. Reads s up to its first zero byte.
// A character Big5 lacks becomes '?'.
AnsiText GB2Big5(AnsiText s);

// The same conversions step by step: measure, convert through UTF-16 into zero-filled buffers,
// map the script with LCMapStringA, take the result up to its first zero byte. Big52GB and
// GB2Big5 take these steps for texts of 1 GiB and more and compute the same bytes in one pass
// below that.
AnsiText big52GbInSteps(const AnsiText& s);
AnsiText gb2Big5InSteps(const AnsiText& s);

}  // namespace hanverto
