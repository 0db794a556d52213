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
  // ("符号链接", "不是普通文件", the system's reason)
  QString script;  // "简体", "繁体", "简繁混合", or empty
};

// Reads the window of the regular file at `path` that decides its encoding, as the engine reads
// it (files::readSourceWindow), and detects its encoding and script. A link is followed only with
// `followLinks` (a file named itself, which the engine reaches through a link as well); else it
// is said to be one.
DetectedFile detectFile(const std::string& path, bool followLinks = false);

// What the list says of a file the engine left alone for what its text is (files::FileResult's
// verdict: plainly in another encoding than the conversion reads, not Chinese text, an encoding
// that cannot be told, not text), or an empty string for any other result.
QString verdictText(const files::FileResult& result);

}  // namespace hanverto
