#pragma once
// Generated, do not edit. Regenerate with:
//   python3 tools/gen_codepage_tables.py <WindowsBestFit folder>
// The tables of generated/codepage_NNN.cpp, for the registry of encodings.

#include "conversion/codepages/codepage_data.h"

namespace hanverto {

extern const CodePageData kCodePage874;
extern const CodePageData kCodePage932;
extern const CodePageData kCodePage936;
extern const CodePageData kCodePage949;
extern const CodePageData kCodePage950;
extern const CodePageData kCodePage1250;
extern const CodePageData kCodePage1251;
extern const CodePageData kCodePage1252;
extern const CodePageData kCodePage1253;
extern const CodePageData kCodePage1254;
extern const CodePageData kCodePage1255;
extern const CodePageData kCodePage1256;
extern const CodePageData kCodePage1257;
extern const CodePageData kCodePage1258;

}  // namespace hanverto
