/*
 * Builds the before and after texts of a preview from the first bytes of a file. readStart fetches
 * at most kPreviewBytes, wholeLines cuts a partial start back to its last line end, and decoded
 * turns bytes into text through the conversion engine. previewFile converts what it read, while
 * previewConverted only decodes two files that already exist.
 */
#include "ui/files_dialog/file_preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "conversion/encodings.h"
#include "files/unique_fd.h"
#include "ui/files_dialog/file_conversions.h"
#include "ui/files_dialog/file_list_texts.h"

namespace hanverto {
namespace {

bool isUtf16(unsigned codePage) {
  return codePage == kCodePageUtf16 || codePage == kCodePageUtf16Le || codePage == kCodePageUtf16Be;
}

// The length of `start` up to and with its last line feed; 0 when it has none.
size_t wholeLines(const std::string& start, unsigned codePage) {
  // In UTF-8 and GBK the byte 0x0A never occurs inside a multi-byte character, so a plain byte
  // search finds real line ends.
  if (!isUtf16(codePage)) {
    const size_t feed = start.rfind('\n');
    return feed == std::string::npos ? 0 : feed + 1;
  }
  // A line feed unit in either byte order, on a unit boundary.
  for (size_t unit = start.size() / 2; unit-- > 0;) {
    // Dividing the size by two ignores an odd last byte. The bytes 41 00 0A 00 42 hold two full
    // units; unit 1 matches and 4 is returned, which drops the lone 42.
    const char a = start[2 * unit], b = start[2 * unit + 1];
    if ((a == '\n' && b == '\0') || (a == '\0' && b == '\n')) return 2 * unit + 2;
  }
  return 0;
}

QString decoded(const std::string& bytes, unsigned codePage) {
  files::ConversionRequest toUtf8;
  toUtf8.command = Command::Transcode;
  toUtf8.from = codePage;
  toUtf8.to = kCodePageUtf8;
  QString text = QString::fromUtf8(files::convertWhole(toUtf8, bytes));
  // A byte order mark survives the conversion as a character and is not part of the text to show.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

// With two lines asked of "a\nb\nc", end moves to 2 and then 4, giving "a\nb\n". A text with fewer
// line feeds comes back entire.
QString firstLines(const QString& text, int lines) {
  qsizetype end = 0;
  for (int i = 0; i < lines; ++i) {
    const qsizetype feed = text.indexOf(u'\n', end);
    if (feed < 0) return text;
    end = feed + 1;
  }
  return text.left(end);
}

}  // namespace

FilePreview previewText(std::string start, bool whole, const files::ConversionRequest& request,
                        int lines) {
  FilePreview preview;
  if (!whole) {
    const size_t keep = wholeLines(start, inputCodePage(request));
    if (keep == 0) {
      preview.problem = QStringLiteral("开头没有完整的一行，无法预览");
      return preview;
    }
    start.resize(keep);
  }
  try {
    // Set before the conversion is tried, so the original text stays visible when only the
    // conversion throws.
    preview.before = firstLines(decoded(start, inputCodePage(request)), lines);
    preview.after =
        firstLines(decoded(files::convertWhole(request, start), outputCodePage(request)), lines);
  } catch (...) {  // MalformedInput: utf82gb meets ill-formed UTF-8
    preview.problem = QStringLiteral("无法按此方式转换：文件开头不是有效的 UTF-8");
    preview.after.clear();
  }
  return preview;
}

namespace {

// The start of the regular file at `path`, at most kPreviewBytes; false with `problem` set when
// it cannot be read.
bool readStart(const std::string& path, bool followLinks, std::string& start, bool& whole,
               QString& problem) {
  // Non-blocking, so that a pipe put in the file's place cannot hold up the window.
  files::UniqueFd fd(open(path.c_str(),
                        O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW)));
  // The check is made on the open descriptor, so it is about the very file that is read, whatever
  // happens to the path meanwhile.
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = QStringLiteral("无法读取：") +
              (fd.valid() ? QStringLiteral("不是普通文件")
               : errno == ELOOP ? QStringLiteral("符号链接")
                                : shortReason(std::strerror(errno), {}));
    return false;
  }
  start.assign(kPreviewBytes, '\0');
  size_t got = 0;
  // One read may return fewer bytes than asked, so reading goes on until the buffer is full or 0
  // marks the end.
  while (got < start.size()) {
    const ssize_t n = read(fd.get(), start.data() + got, start.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = QStringLiteral("无法读取：") + shortReason(std::strerror(errno), {});
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  start.resize(got);
  // A file of exactly kPreviewBytes counts as partial, since nothing was read past it; its
  // unfinished last line is then left out.
  whole = got < kPreviewBytes;
  return true;
}

// The whole lines of a start that is not the whole file.
QString shownStart(std::string start, bool whole, unsigned codePage, int lines) {
  if (!whole) start.resize(wholeLines(start, codePage));
  try {
    return firstLines(decoded(start, codePage), lines);
  } catch (...) {
    return {};
  }
}

}  // namespace

FilePreview previewFile(const std::string& path, const files::ConversionRequest& request, int lines,
                        bool followLinks) {
  FilePreview preview;
  std::string start;
  bool whole = false;
  if (!readStart(path, followLinks, start, whole, preview.problem)) return preview;
  return previewText(std::move(start), whole, request, lines);
}

FilePreview previewConverted(const std::string& before, unsigned beforeCodePage,
                             const std::string& after, unsigned afterCodePage, int lines,
                             bool followLinks) {
  FilePreview preview;
  std::string start;
  bool whole = false;
  // The two reads are independent: if one fails, the other text is still shown beside the problem.
  // Only the written file may be reached through a link.
  if (readStart(before, false, start, whole, preview.problem))
    preview.before = shownStart(std::move(start), whole, beforeCodePage, lines);
  if (readStart(after, followLinks, start, whole, preview.problem))
    preview.after = shownStart(std::move(start), whole, afterCodePage, lines);
  return preview;
}

}  // namespace hanverto
