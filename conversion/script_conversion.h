#pragma once
// Simplified <-> Traditional conversion of GB (code page 936) text; the text stays in GB.

#include "conversion/text_types.h"

namespace hanverto {

// Traditional characters -> Simplified ones. Reads s up to its first zero byte.
AnsiText GBCht2Chs(AnsiText s);

// Simplified characters -> Traditional ones (still GB, not Big5). Reads s up to its first zero
// byte.
AnsiText GBChs2Cht(AnsiText s);

}  // namespace hanverto
