#pragma once
// What the detector (conversion/detection.h) makes of a file's start, for the files dialog: the
// list shows the encoding and script it finds, and with "自动检测" the engine takes each file's
// encoding from it, as `hanverto-convert --from auto` does.

#include <QString>
#include <string>

#include "cli/batch/batch_conversion.h"

namespace hanverto {

struct DetectedFile {
  unsigned codePage = 0;  // the encoding found, 0 when none
  QString encoding;  // "GBK", "UTF-8", "ASCII", "无法判断", "二进制", "空文件", or why unreadable
  // ("符号链接", "不是普通文件", the system's reason)
  QString script;  // "简体", "繁体", "简繁混合", or empty
};

// Reads the first cli::kDetectionSampleBytes of the regular file at `path` and detects its
// encoding and script. A link is followed only with `followLinks` (a file named itself, which
// the engine reaches through a link as well); else it is said to be one.
DetectedFile detectFile(const std::string& path, bool followLinks = false);

// The engine's hook (BatchSettings::detect) for `request`, as --from auto and --encoding auto on
// the command line: the encoding to read the file in; for a transcode, the target itself for text
// already in it (ASCII in any target of bytes); for chs2cht and cht2chs GBK or an encoding that
// holds both scripts, else unsure.
cli::FileEncoding detectForEngine(const cli::ConversionRequest& request, const char* sample,
                                  size_t n, bool whole);

}  // namespace hanverto
