#pragma once
// The conversions the files dialog offers: the window's six commands, then converting files in
// a chosen encoding to UTF-8 or to GB18030. Each becomes a request for the engine that converts
// many files (files/batch), the same one the command line uses.

#include <QString>
#include <vector>

#include "files/stream_converter.h"
#include "conversion/wording.h"

namespace hanverto {

struct FileConversion {
  QString caption;
  Command command;      // Transcode for the two "转为" rows
  unsigned target = 0;  // Transcode: the code page written
};

// In the order the dialog lists them.
const std::vector<FileConversion>& fileConversions();

// "自动检测" among the encodings: each file's own, as the detector finds it.
constexpr unsigned kDetectedEncoding = 0;

// The encodings a file can be read in for a conversion, the first the default: for the "转为"
// rows kDetectedEncoding or any Chinese one; for Simplified <-> Traditional GBK (the window's GB
// path) or an encoding that holds both scripts; for the other commands only the one they read.
std::vector<unsigned> sourceEncodings(const FileConversion& conversion);

// The regional wording of Simplified <-> Traditional on text in an encoding that holds both
// scripts (--phrases and --variant on the command line), in the order the dialog lists them.
struct FileWording {
  QString caption;
  WordingRegion region;
  bool phrases;
};
const std::vector<FileWording>& fileWordings();

// Whether `conversion` read in `source` can change the wording: Simplified <-> Traditional on
// text in a named encoding that holds both scripts (not GB, whose path has no wording, and not
// detected, which may find GB).
bool takesWording(const FileConversion& conversion, unsigned source);

// The engine's request: GB files are GBK (936), as on the command line; `source` is one of
// sourceEncodings(conversion).
files::ConversionRequest requestFor(const FileConversion& conversion, unsigned source,
                                  const FileWording* wording = nullptr);

// The code pages a request reads and writes.
unsigned inputCodePage(const files::ConversionRequest& request);
unsigned outputCodePage(const files::ConversionRequest& request);

// How the dialog names an encoding: its preferred name ("GBK", "UTF-8").
QString encodingName(unsigned codePage);

}  // namespace hanverto
