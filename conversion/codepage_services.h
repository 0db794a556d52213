#pragma once
// The three text services every conversion rests on, with the calling conventions of the
// Windows kernel32 functions of the same names:
// - a source length of -1 reads through the zero terminator, which is converted and counted;
// - a capacity of 0 measures: nothing is written and the size needed is returned;
// - 0 means failure: an unsupported code page, locale or flag, a bad argument, or a destination
//   too small for the whole result.
// Conversion flags must be 0.

#include <cstdint>

#include "conversion/encodings.h"

namespace hanverto {

constexpr unsigned kLocaleChinesePrc = 0x0804;  // 2052; its text is in code page 936
constexpr unsigned long LCMAP_SIMPLIFIED_CHINESE = 0x02000000;   // Traditional -> Simplified
constexpr unsigned long LCMAP_TRADITIONAL_CHINESE = 0x04000000;  // Simplified -> Traditional

// The code page must be one of bytes (isByteString in encodings.h): UTF-16 is refused, as Windows
// refuses it, with 0.
// Code-page bytes to UTF-16. Returns the units written (or needed, when dstCapacity is 0).
int MultiByteToWideChar(unsigned codePage, unsigned long flags, const char* src, int srcLength,
                        char16_t* dst, int dstCapacity);

// UTF-16 to code-page bytes. A character the code page lacks becomes '?' and the call still
// succeeds; *usedDefaultChar (when given) tells whether that happened. defaultChar must be null:
// the substitute is always '?'. Returns the bytes written (or needed, when dstCapacity is 0).
int WideCharToMultiByte(unsigned codePage, unsigned long flags, const char16_t* src, int srcLength,
                        char* dst, int dstCapacity, const char* defaultChar, bool* usedDefaultChar);

// Maps GB (936) text between Simplified and Traditional characters under locale 2052, with
// exactly one of the two LCMAP_ flags. Characters with a counterpart are replaced, all others
// (and any bytes that are not valid GB) copied. The result never has more bytes than the source.
int LCMapStringA(unsigned locale, unsigned long flags, const char* src, int srcLength, char* dst,
                 int dstCapacity);

}  // namespace hanverto
