#pragma once
// Big5 (code page 950) <-> GB (code page 936), changing the script on the GB side.

#include "conversion/text_types.h"

namespace hanverto {

// Big5 text -> GB text written with Simplified characters. Reads s up to its first zero byte.
AnsiText Big52GB(AnsiText s);

// GB text -> Big5 text written with Traditional characters. Reads s up to its first zero byte.
// A character Big5 lacks becomes '?'.
AnsiText GB2Big5(AnsiText s);

// Both give the bytes of the step-by-step conversions of reference/big5_gb_in_steps.h, and take
// those steps themselves for texts of 1 GiB and more.

}  // namespace hanverto
