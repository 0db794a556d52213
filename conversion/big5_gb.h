#pragma once
// Big5 (code page 950) <-> GB (code page 936), changing the script on the GB side.

#include "conversion/text_types.h"

namespace hanverto {

// Big5 text -> GB text written with Simplified characters. Reads s up to its first zero byte.
AnsiText Big52GB(AnsiText s);

// GB text -> Big5 text written with Traditional characters. Reads s up to its first zero byte.
// A character Big5 lacks becomes '?'.
AnsiText GB2Big5(AnsiText s);

}  // namespace hanverto
