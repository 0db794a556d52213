#pragma once
// The Big5 <-> GB conversions step by step, the way they are specified: measure, convert through
// UTF-16 into zero-filled buffers, map the script with LCMapStringA, take the result up to its
// first zero byte. Big52GB and GB2Big5 (big5_gb.h) compute the same bytes in one pass; the tests,
// the fuzz targets and the benchmark hold them to these, and the one-pass forms take these steps
// themselves for texts of 1 GiB and more, where the measuring calls may fail.

#include "conversion/text_types.h"

namespace hanverto {

AnsiText big52GbInSteps(const AnsiText& s);
AnsiText gb2Big5InSteps(const AnsiText& s);

}  // namespace hanverto
