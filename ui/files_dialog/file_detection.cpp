/*
 * Reads the deciding part of a file and words what the detector makes of it, and separately words
 * the engine's verdict on a file it skipped. detectFile opens the file, checks its type, reads the
 * window and detects, in that order; a failure on the way comes back as text in the `encoding`
 * field with code page 0, not as an error to handle.
 */
#include "ui/files_dialog/file_detection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "conversion/detection.h"
#include "files/batch/source_check.h"
#include "files/unique_fd.h"
#include "ui/files_dialog/file_conversions.h"
#include "ui/files_dialog/file_list_texts.h"

namespace hanverto {
namespace {

QString scriptText(DetectedScript script) {
  switch (script) {
    case DetectedScript::Simplified:
      return QStringLiteral("简体");
    case DetectedScript::Traditional:
      return QStringLiteral("繁体");
    case DetectedScript::Mixed:
      return QStringLiteral("简繁混合");
    case DetectedScript::None:
      break;
  }
  return {};
}

}  // namespace

QString verdictText(const files::FileResult& result) {
  using Kind = files::SourceVerdict::Kind;
  using Outcome = files::FileResult::Outcome;
  // The verdict is worded just for skipped files; for a converted or failed one the result is
  // empty whatever the verdict holds.
  if (result.outcome != Outcome::SkippedUnsure && result.outcome != Outcome::Skipped &&
      result.outcome != Outcome::SkippedBinary) {
    return {};
  }
  switch (result.verdict) {
    case Kind::OtherEncoding:
      return QStringLiteral("跳过：实为 %1 编码，不是此转换读取的编码")
          .arg(QString::fromStdString(result.encoding));
    case Kind::NotChinese:
      return QStringLiteral("跳过：不是中文文本");
    case Kind::Unsure:
      return QStringLiteral("跳过：无法判断编码");
    case Kind::Binary:
      return QStringLiteral("跳过：二进制文件");
    case Kind::Read:
    case Kind::AlreadyInTarget:
      break;
  }
  return {};
}

DetectedFile detectFile(const std::string& path, bool followLinks) {
  // Non-blocking, so that a pipe put in the file's place cannot hold up the run.
  files::UniqueFd fd(open(path.c_str(),
                        O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW)));
  if (!fd.valid()) {
    struct stat link;
    // ELOOP also comes from too many links along the path, so lstat confirms that the last part is
    // itself a link before the list says so.
    if (errno == ELOOP && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      return {0, QStringLiteral("符号链接"), {}};
    return {0, shortReason(std::strerror(errno), {}), {}};
  }
  struct stat st;
  // Asks the open descriptor and not the path, so the type checked belongs to the same file that
  // is read below, even if the name is given to another file meanwhile.
  if (fstat(fd.get(), &st) != 0) return {0, shortReason(std::strerror(errno), {}), {}};
  // Has to come before the read: a folder or a pipe can be opened read-only with these flags and
  // gets this far.
  if (!S_ISREG(st.st_mode)) return {0, QStringLiteral("不是普通文件"), {}};
  const std::optional<files::SourceWindow> window = files::readSourceWindow(fd.get());
  if (!window) return {0, shortReason(std::strerror(errno), {}), {}};
  const Detection d = detectEncoding(window->bytes, window->whole);
  switch (d.kind) {
    case Detection::Kind::Encoding:
      return {d.encoding->number, encodingName(d.encoding->number), scriptText(d.script)};
    case Detection::Kind::Ascii:
      return {d.encoding->number, QStringLiteral("ASCII"), {}};
    // The script can be known though the encoding is not, so it is still shown, with code page 0.
    case Detection::Kind::Unsure:
      return {0, QStringLiteral("无法判断"), scriptText(d.script)};
    case Detection::Kind::Binary:
      return {0, QStringLiteral("二进制"), {}};
    case Detection::Kind::Empty:
      // An empty file counts as UTF-8, so unlike the unsure and binary cases it has a code page
      // other than 0.
      return {kCodePageUtf8, QStringLiteral("空文件"), {}};
  }
  return {};
}

}  // namespace hanverto
