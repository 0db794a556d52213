#include "ui/pane_text.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>
#include <climits>
#include <stdexcept>

#include "conversion/codepage_services.h"
#include "conversion/user_codepage.h"

namespace hanverto {
namespace {

// The code-page services count in int; a longer text cannot be handed to them in one piece.
int checkedLength(qsizetype length) {
  if (length > INT_MAX) throw std::length_error("The text is too long to convert");
  return static_cast<int>(length);
}

bool isBreak(char16_t c) {
  return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// The text of a pane as its document holds it: lines separated by U+2029 between paragraphs
// (and U+2028 where a break was typed inside one), nothing else changed.
QString rawPaneText(const QPlainTextEdit* pane) { return pane->document()->toRawText(); }

// Whether a pane holding `shown` already shows `text`: the same characters, where any line
// break (CR LF, CR, LF, U+2028, U+2029) matches any other. Stops at the first difference.
bool showsSameText(QStringView shown, QStringView text) {
  qsizetype i = 0, j = 0;
  while (i < shown.size() && j < text.size()) {
    const char16_t a = shown[i].unicode(), b = text[j].unicode();
    if (isBreak(a) && isBreak(b)) {
      ++i;
      j += (b == u'\r' && j + 1 < text.size() && text[j + 1] == u'\n') ? 2 : 1;
    } else if (a == b) {
      ++i;
      ++j;
    } else {
      return false;
    }
  }
  return i == shown.size() && j == text.size();
}

}  // namespace

AnsiText toUserCodePage(const QString& text) {
  if (text.isEmpty()) return {};
  const unsigned codePage = userCodePage();
  const auto* src = reinterpret_cast<const char16_t*>(text.utf16());
  const int length = checkedLength(text.size());
  // The ANSI code pages take at most two bytes per UTF-16 unit, so one call with that room
  // usually does it; only when it fails is the size measured (for a code page that needs more,
  // or to confirm that the code page cannot convert at all).
  AnsiText bytes;
  int written = 0;
  if (length <= INT_MAX / 2) {
    bytes.resize(2 * static_cast<size_t>(length));
    written =
        WideCharToMultiByte(codePage, 0, src, length, bytes.data(), 2 * length, nullptr, nullptr);
  }
  if (written <= 0) {
    const int needed = WideCharToMultiByte(codePage, 0, src, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    bytes.assign(static_cast<size_t>(needed), '\0');
    written = WideCharToMultiByte(codePage, 0, src, length, bytes.data(), needed, nullptr, nullptr);
  }
  bytes.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return bytes;
}

QString fromUserCodePage(const AnsiText& bytes) {
  const size_t end = bytes.find('\0');
  const int length =
      checkedLength(static_cast<qsizetype>(end == AnsiText::npos ? bytes.size() : end));
  if (length == 0) return {};
  // No byte string decodes to more UTF-16 units than it has bytes, so one call with that room
  // suffices and no measuring pass is needed.
  QString text(length, Qt::Uninitialized);
  const int written = MultiByteToWideChar(userCodePage(), 0, bytes.data(), length,
                                          reinterpret_cast<char16_t*>(text.data()), length);
  text.truncate(written > 0 ? written : 0);
  return text;
}

AnsiText readPane(const QPlainTextEdit* pane) {
  // The document separates lines by U+2029 (or U+2028 inside a paragraph) and holds no CR or LF
  // of its own. Each separator becomes LF in place, and each LF becomes CR LF in the bytes:
  // cheaper than growing the UTF-16 text, and safe because no ANSI code page uses byte 0A
  // inside a multi-byte character.
  QString text = rawPaneText(pane);
  for (QChar& c : text) {
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
  }
  AnsiText bytes = toUserCodePage(text);
  const size_t lineFeeds = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  if (lineFeeds == 0) return bytes;
  size_t from = bytes.size();
  bytes.resize(from + lineFeeds);
  for (size_t to = bytes.size(); from > 0;) {
    const char c = bytes[--from];
    bytes[--to] = c;
    if (c == '\n') bytes[--to] = '\r';
  }
  return bytes;
}

void writePane(QPlainTextEdit* pane, const AnsiText& bytes) {
  const QString text = fromUserCodePage(bytes);
  if (showsSameText(rawPaneText(pane), text)) return;
  pane->setPlainText(text);
}

}  // namespace hanverto
