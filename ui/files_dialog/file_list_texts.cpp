/*
 * Turns the engine's English messages, outcomes and plan states into the short Chinese texts of
 * the list. shortReason is the centre: it recognises a message by its wording, first the cases
 * that need a detail from it, then the engine's phrases, then the system's, and otherwise shows
 * the message itself. The tables therefore depend on the exact wording of the engine: a message
 * reworded there falls through to the later steps and may appear untranslated.
 */
#include "ui/files_dialog/file_list_texts.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "files/escaped_text.h"

namespace hanverto {
namespace {

using Outcome = files::FileResult::Outcome;

// A text shorter than `start` just compares unequal, since substr cuts the length to what is
// there.
bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The system's reasons (strerror) the list translates; others keep the system's wording.
struct SystemReason {
  int error;
  const char16_t* text;
};
constexpr SystemReason kSystemReasons[] = {
    {ENOENT, u"文件不存在"},
    {EACCES, u"没有权限"},
    {EPERM, u"不允许此操作"},
    {ENOSPC, u"磁盘空间不足"},
    {EDQUOT, u"超出磁盘配额"},
    {EROFS, u"文件系统只读"},
    {ENOMEM, u"内存不足"},
    {EISDIR, u"是文件夹"},
    {ENOTDIR, u"路径中有一项不是文件夹"},
    {ELOOP, u"是符号链接（或链接太多层）"},
    {ENAMETOOLONG, u"文件名太长"},
    {EIO, u"读写出错"},
    {EFBIG, u"文件太大"},
    {EMFILE, u"打开的文件太多"},
    {ENFILE, u"打开的文件太多"},
    {EEXIST, u"文件已存在"},
    {EXDEV, u"不在同一文件系统"},
    {EBUSY, u"设备或资源忙"},
    {ETXTBSY, u"文件正被执行"},
    {ENXIO, u"设备不存在"},
    {EAGAIN, u"暂时无法读写"},
};

// The translation of a system reason at the end of `tail` (": REASON"), or empty.
QString systemReason(std::string_view tail) {
  for (const SystemReason& r : kSystemReasons) {
    // The wording is asked of the system at run time and not written out here, so the match
    // follows the language strerror uses in this process. The view is compared before the next
    // strerror call, which may reuse the buffer.
    const std::string_view text = std::strerror(r.error);
    // The length test keeps the subtraction from wrapping round when the tail is shorter than the
    // reason.
    if (tail.size() >= text.size() && tail.substr(tail.size() - text.size()) == text) {
      return QString::fromUtf16(r.text);
    }
  }
  return {};
}

// The engine's own wordings, by a part of the text that only that reason has.
struct EngineReason {
  const char* part;
  const char16_t* text;
};
// The first match wins, so a longer phrase must stand before one it contains: "not a regular file,
// not replaced" comes ahead of "not a regular file", which would otherwise take both.
constexpr EngineReason kEngineReasons[] = {
    {"symbolic link, not followed", u"符号链接，不跟随"},
    {"refusing to follow the symbolic link",
     u"不跟随此符号链接：它在人人可写的文件夹中，且不属于你或文件夹的所有者"},
    {"became a symbolic link since it was listed", u"列出后变成了符号链接，未跟随"},
    {"was replaced by another file since it was listed", u"列出后已被另一个文件替换，未改动"},
    {"was replaced by another file during the conversion", u"转换期间被另一个文件替换，未改动"},
    {"was replaced by a regular file while it was being opened", u"打开时被另一个文件替换，未改动"},
    {"is no longer a folder", u"所在文件夹已被替换，未跟随"},
    {"not a regular file, not replaced", u"不是普通文件，未替换"},
    {"not a regular file", u"不是普通文件"},
    {"the same file as", u"与前面一项是同一文件，只转换一次"},
    {"binary", u"二进制文件"},
    {"the encoding cannot be told for sure", u"无法判断编码"},
    {"the encoding is unclear", u"无法判断编码"},
    {"cannot hold both Simplified and Traditional", u"此编码不能同时容纳简体和繁体，未转换"},
    {", not GB; left alone", u"不是 GB 编码，未改动"},
    {"cancelled, left as it was", u"已取消，未改动"},
    {"no free name for a backup", u"备份文件名都已占用，未转换"},
    {"another file of this run went to", u"另一个文件已写到同一输出位置，未转换"},
    {"input file is output file", u"输出文件就是输入文件，未转换"},
    {"would be its own output", u"输出文件就是输入文件，未转换"},
    {"has no name to write under the output folder", u"在输出文件夹中没有可写的名字"},
    {"out of memory", u"内存不足"},
    {"Out of memory", u"内存不足"},
    {"bad_alloc", u"内存不足"},
};

}  // namespace

// For showing only: the escaping can change the name, so a file has to be opened by its own path
// and not by this text.
QString displayedPath(const std::string& path) {
  return QString::fromStdString(files::escapeControlCharacters(path));
}

// A file with mirror parts is shown by them, joined with slashes: {"a", "b.txt"} gives "a/b.txt".
// Without them its path is shown as it is.
QString listedName(const files::PlannedFile& file) {
  if (file.mirror.empty()) return displayedPath(file.path);
  std::string name;
  for (const std::string& part : file.mirror) name += (name.empty() ? "" : "/") + part;
  return displayedPath(name);
}

QString shortReason(const std::string& reason, const std::string& path) {
  std::string_view tail = reason;
  // The list already shows the name, so "PATH: " is cut from the front; the 2 is the colon and the
  // space.
  if (!path.empty() && startsWith(tail, path + ": ")) tail.remove_prefix(path.size() + 2);
  if (startsWith(tail, "not valid UTF-8 at byte ")) {
    // "... at byte N, line L: why"
    const size_t line = tail.find(", line ");
    const std::string_view number =
        line == std::string_view::npos ? std::string_view() : tail.substr(line + 7);
    const size_t end = number.find(':');
    return end == std::string_view::npos
               ? QStringLiteral("不是有效的 UTF-8")
               : QStringLiteral("不是有效的 UTF-8（第 %1 行）")
                     .arg(QString::fromUtf8(number.data(), qsizetype(end)));
  }
  // Comes before the tables because it tells two things, the step that failed and its cause. Left
  // to systemReason, a message ending in "Permission denied" would show just the cause.
  if (contains(tail, "cannot create a temporary file")) {
    const QString why = systemReason(tail);
    return QStringLiteral("无法在所在文件夹中创建临时文件") +
           (why.isEmpty() ? QString() : QStringLiteral("：") + why);
  }
  for (const EngineReason& r : kEngineReasons) {
    if (contains(tail, r.part)) return QString::fromUtf16(r.text);
  }
  const QString why = systemReason(tail);
  if (!why.isEmpty()) return why;
  // An unknown message is kept, with control characters escaped, so the reason is not lost.
  return displayedPath(std::string(tail));
}

// A dry run changes just the wording of Converted, since nothing has been written yet; the other
// outcomes read the same in both.
QString outcomeText(files::FileResult::Outcome outcome, bool dryRun) {
  switch (outcome) {
    case Outcome::Converted:
      return dryRun ? QStringLiteral("将转换") : QStringLiteral("已转换");
    case Outcome::AlreadyInTarget:
      return QStringLiteral("已是目标编码");
    case Outcome::SkippedUnsure:
      return QStringLiteral("跳过：无法判断编码");
    case Outcome::SkippedBinary:
      return QStringLiteral("跳过：二进制文件");
    case Outcome::Skipped:
      return QStringLiteral("跳过");
    case Outcome::Failed:
      return QStringLiteral("失败");
    case Outcome::Cancelled:
      return QStringLiteral("已取消，未改动");
  }
  return {};
}

// A file due for conversion gives an empty text, as there is nothing to explain. The reasons go to
// shortReason without a path, so a path at their front is not cut off, but a known phrase is still
// found behind it.
QString plannedText(const files::PlannedFile& file) {
  switch (file.status) {
    case files::PlannedFile::Status::Convert:
      return {};
    case files::PlannedFile::Status::SkipLink:
      return QStringLiteral("跳过：符号链接");
    case files::PlannedFile::Status::SkipOther:
      return QStringLiteral("跳过：") + shortReason(file.reason, {});
    case files::PlannedFile::Status::Fail:
      return QStringLiteral("失败：") + shortReason(file.reason, {});
  }
  return {};
}

}  // namespace hanverto
