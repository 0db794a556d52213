/*
 * Turns the detector's verdict on the start of a file into what the engine needs to read it and
 * what the files list shows. detectForEngine takes a sample handed to it and narrows the verdict
 * by the command requested. detectFile opens the file, reads the sample itself and reports a
 * failure as text in the encoding field, with code page 0.
 */
#include "ui/file_detection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/script_text_converter.h"
#include "cli/unique_fd.h"
#include "conversion/detection.h"
#include "ui/file_conversions.h"
#include "ui/file_list_texts.h"

namespace hanverto {
namespace {

// None gives a null string, so the list shows the encoding alone.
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

cli::FileEncoding detectForEngine(const cli::ConversionRequest& request, const char* sample,
                                  size_t n, bool whole) {
  const Detection d = detectEncoding(std::string_view(sample, n), whole);
  const bool script = request.command != Command::Transcode;
  cli::FileEncoding e;
  e.kind = cli::FileEncoding::Kind::Found;
  switch (d.kind) {
    case Detection::Kind::Binary:
      e.kind = cli::FileEncoding::Kind::Binary;
      return e;
    // A transcode to a target of bytes reports ASCII as that target. To any other target it
    // reports UTF-8, which reads ASCII the same, so the file is still converted. The scheme lookup
    // needs request.to to be a known encoding.
    case Detection::Kind::Empty:
    case Detection::Kind::Ascii:
      // ASCII passes through every path unchanged.
      e.codePage =
          script ? kCodePageGbk
          : d.kind == Detection::Kind::Empty || isByteString(findEncoding(request.to)->scheme)
              ? request.to
              : kCodePageUtf8;
      return e;
    case Detection::Kind::Encoding: {
      const unsigned number = d.encoding->number;
      if (!script) {
        // UTF-16LE with its mark is what "UTF-16" writes.
        e.codePage = request.to == kCodePageUtf16 && number == kCodePageUtf16Le && d.byteOrderMark
                         ? request.to
                         : number;
        return e;
      }
      if (number == kCodePageGbk || cli::isScriptTextEncoding(number)) {
        e.codePage = number;
        return e;
      }
      break;  // an encoding the script commands do not read (Big5)
    }
    case Detection::Kind::Unsure:
      break;
  }
  e.kind = cli::FileEncoding::Kind::Unsure;
  return e;
}

DetectedFile detectFile(const std::string& path, bool followLinks) {
  // Non-blocking, so that a pipe put in the file's place cannot hold up the run.
  cli::UniqueFd fd(open(path.c_str(),
                        O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW)));
  if (!fd.valid()) {
    struct stat link;
    // O_NOFOLLOW refuses a link with ELOOP, but too many links earlier in the path give it as
    // well, so lstat looks at the name itself.
    if (errno == ELOOP && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      return {0, QStringLiteral("符号链接"), {}};
    return {0, shortReason(std::strerror(errno), {}), {}};
  }
  // Asks the open descriptor, not the path, so the file checked is the one read.
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return {0, shortReason(std::strerror(errno), {}), {}};
  if (!S_ISREG(st.st_mode)) return {0, QStringLiteral("不是普通文件"), {}};
  // One byte above the limit tells whether the file ends within the sample: a file of exactly the
  // limit leaves whole true, one byte more makes it false. The extra byte is cut off before
  // detection.
  std::string sample(cli::kDetectionSampleBytes + 1, '\0');
  size_t got = 0;
  while (got < sample.size()) {
    const ssize_t n = read(fd.get(), sample.data() + got, sample.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {0, shortReason(std::strerror(errno), {}), {}};
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  const bool whole = got <= cli::kDetectionSampleBytes;
  sample.resize(std::min(got, cli::kDetectionSampleBytes));
  const Detection d = detectEncoding(sample, whole);
  switch (d.kind) {
    case Detection::Kind::Encoding:
      return {d.encoding->number, encodingName(d.encoding->number), scriptText(d.script)};
    case Detection::Kind::Ascii:
      return {d.encoding->number, QStringLiteral("ASCII"), {}};
    case Detection::Kind::Unsure:
      return {0, QStringLiteral("无法判断"), scriptText(d.script)};
    case Detection::Kind::Binary:
      return {0, QStringLiteral("二进制"), {}};
    // Not 0, since the preview takes 0 to mean that no encoding was found.
    case Detection::Kind::Empty:
      return {kCodePageUtf8, QStringLiteral("空文件"), {}};
  }
  return {};
}

}  // namespace hanverto
