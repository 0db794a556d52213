#pragma once
// What the detector (conversion/detection.h) makes of a file's start, for the files dialog: the
// list shows the encoding and script it finds, and with "自动检测" the engine takes each file's
// encoding from it, as `hanverto-convert --from auto` does.

#include <QString>
#include <string>

#include "files/batch/batch_conversion.h"

namespace hanverto {

struct DetectedFile {
  unsigned codePage = 0;  // the encoding found, 0 when none
  QString encoding;  // "GBK", "UTF-8", "ASCII", "无法判断", "二进制", "空文件", or why unreadable
  QString script;  // "简体", "繁体", "简繁混合", or empty
};

// Reads the first files::kDetectionSampleBytes of the regular file at `path` (links are not
// followed) and detects its encoding and script.
DetectedFile detectFile(const std::string& path);

// The engine's hook (BatchSettings::detect) for `request`, as --from auto and --encoding auto on
// the command line: the encoding to read the file in; for a transcode, the target itself for text
// already in it (ASCII in any target of bytes); for chs2cht and cht2chs GBK or an encoding that
// holds both scripts, else unsure.
files::FileEncoding detectForEngine(const files::ConversionRequest& request, const char* sample,
                                  size_t n, bool whole);

}  // namespace hanverto
