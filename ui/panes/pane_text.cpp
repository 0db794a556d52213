#include "ui/panes/pane_text.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

#include "conversion/codepage.h"
#include "conversion/user_codepage.h"
#include "ui/panes/byte_markers.h"
#include "ui/window/memory_headroom.h"
#include "ui/panes/pane_edit.h"

namespace hanverto {
namespace {

// Source units encoded per round when a pane is read: the round's bytes stay in the cache
// between encoding them and copying them out with CR LF line breaks.
constexpr size_t kRoundUnits = 4096;

const CodePage& userPage() {
  const CodePage* page = CodePage::find(userCodePage());
  if (page == nullptr) {
    throw std::runtime_error("The code page " + std::to_string(userCodePage()) +
                             " is not supported");
  }
  return *page;
}

// Whether src[0..n) may hold a marker: one pass without branches, before the exact look.
bool mayHoldByteMarkers(const char16_t* src, size_t n) {
  bool any = false;
  for (size_t i = 0; i < n; ++i) any |= (src[i] & 0xFF00) == kFirstByteMarker;
  return any;
}

// Encodes text[from..to) as CodePage::encode() does, except that each marker gives its byte.
// `text` is the whole text, so that a marker at `from` is told from the second half of a pair.
CodecResult encodeKeepingBytes(const CodePage& page, const char16_t* text, size_t from, size_t to,
                               char* dst, bool last) {
  if (!mayHoldByteMarkers(text + from, to - from)) {
    return page.encode(text + from, to - from, dst, last);
  }
  CodecResult total;
  for (size_t i = from; i < to;) {
    size_t next = i;
    while (next < to && !isByteMarker(text, next)) ++next;
    if (next > i) {
      // A piece followed by a marker ends in no high surrogate (the marker would be its pair).
      const CodecResult r = page.encode(text + i, next - i, dst + total.written, last || next < to);
      total.written += r.written;
      total.replaced += r.replaced;
      if (r.read < next - i) {  // a high surrogate held back for the next call
        total.read = i + r.read - from;
        return total;
      }
      i = next;
    }
    if (i < to) dst[total.written++] = static_cast<char>(text[i++] & 0xFF);
  }
  total.read = to - from;
  return total;
}

bool isBreak(char16_t c) {
  return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// Turns the document's line separators (U+2029 between paragraphs, U+2028 where a break was
// typed inside one) into LF, in place.
void separatorsToLineFeeds(char16_t* units, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = units[i];
    units[i] = (c | 1) == 0x2029 ? u'\n' : c;  // U+2028 or U+2029
  }
}

// Appends src[0..n) to `out` with each LF written as CR LF. No ANSI code page uses byte 0A
// inside a multi-byte character, so every 0A is a line feed.
void appendWithCrLf(AnsiText& out, const char* src, size_t n) {
  const size_t start = out.size();
  out.resize(start + 2 * n);  // room for all of them being line feeds
  char* dst = &out[start];
  const char* const end = src + n;
  for (;;) {
    const char* lf = static_cast<const char*>(std::memchr(src, '\n', end - src));
    const char* stop = lf != nullptr ? lf : end;
    std::memcpy(dst, src, stop - src);
    dst += stop - src;
    if (lf == nullptr) break;
    *dst++ = '\r';
    *dst++ = '\n';
    src = lf + 1;
  }
  out.resize(static_cast<size_t>(dst - out.data()));
}

// Whether a pane holding `shown` already shows `text`: the same characters, where any line
// break (CR LF, CR, LF, U+2028, U+2029) matches any other. With `prefix`, whether `shown` is
// the beginning of what `text` shows. Stops at the first difference.
bool showsSameText(QStringView shown, QStringView text, bool prefix = false) {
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
  return i == shown.size() && (prefix || j == text.size());
}

// How many units a pane showing `text` holds: one per character and one per line break, where
// CR LF is one break.
qsizetype shownLength(QStringView text) {
  qsizetype pairs = 0;
  for (qsizetype from = 0;;) {
    const qsizetype lf = text.indexOf(u'\n', from);
    if (lf < 0) break;
    pairs += lf > 0 && text[lf - 1] == u'\r';
    from = lf + 1;
  }
  return text.size() - pairs;
}

// Whether `pane` already shows `text`. The length, kept by the document, and then the first
// paragraph decide a different text without copying the document's whole text.
bool paneShows(const QPlainTextEdit* pane, QStringView text) {
  const QTextDocument* document = pane->document();
  const qsizetype length = document->characterCount() - 1;  // without the final separator
  // Each unit of the pane matches one or two (CR LF) of the text.
  if (length > text.size() || 2 * length < text.size()) return false;
  if (length != shownLength(text)) return false;
  if (document->blockCount() > 1 &&
      !showsSameText(document->firstBlock().text(), text, /*prefix=*/true)) {
    return false;
  }
  return showsSameText(document->toRawText(), text);
}

// Shows `text` in `pane` as QPlainTextEdit::setPlainText does: no undo history, unmodified, the
// caret at the start and in view. Filling the document directly skips setPlainText's second pass
// over the whole text, which gives it the caret's character format: the default one, which the
// text has already, in these panes. A pane whose caret has another format, and an empty text,
// take setPlainText itself.
void showText(QPlainTextEdit* pane, const QString& text) {
  // The old text stays until the new one is in: ask for the new document's memory first.
  requireMemory(documentPeakBytes(text));
  if (text.isEmpty() || pane->currentCharFormat() != QTextCharFormat()) {
    pane->setPlainText(text);
    return;
  }
  QTextDocument* document = pane->document();
  document->setPlainText(text);
  document->setModified(false);
  pane->moveCursor(QTextCursor::Start);
  // The editor's own scrolling to the caret does not reach a long paragraph (pane_edit.h).
  if (auto* edit = qobject_cast<PaneEdit*>(pane)) edit->ensureCursorVisible();
}

}  // namespace

AnsiText toUserCodePage(const QString& text) {
  const CodePage& page = userPage();
  const auto* src = reinterpret_cast<const char16_t*>(text.utf16());
  const size_t n = static_cast<size_t>(text.size());
  AnsiText bytes(page.maxEncodedBytes(n), '\0');
  bytes.resize(encodeKeepingBytes(page, src, 0, n, bytes.data(), true).written);
  return bytes;
}

QString fromUserCodePage(const AnsiText& bytes) {
  const CodePage& page = userPage();
  const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
  const size_t n = zero != nullptr ? static_cast<const char*>(zero) - bytes.data() : bytes.size();
  if (n == 0) return {};
  // A document counts its characters in int: a longer text could not be shown whole.
  if (n > static_cast<size_t>(INT_MAX)) throw std::length_error("The text is too long to convert");
  // Decoded straight into the string, each byte that forms no character as its marker. No byte
  // string decodes to more units than it has bytes.
  QString text(static_cast<qsizetype>(CodePage::maxDecodedUnits(n)), Qt::Uninitialized);
  auto* units = reinterpret_cast<char16_t*>(text.data());
  text.truncate(static_cast<qsizetype>(page.decodeEscapingBytes(bytes.data(), n, units).written));
  return text;
}

AnsiText readPane(const QPlainTextEdit* pane) {
  // The document's own copy of its text, which holds no CR of its own; it is changed in place
  // round by round: separators become LF, are encoded, and each LF is written as CR LF.
  QString text = pane->document()->toRawText();
  const CodePage& page = userPage();
  const size_t n = static_cast<size_t>(text.size());
  char encoded[3 * kRoundUnits];  // maxEncodedBytes(kRoundUnits) for every code page
  AnsiText bytes;
  // Each unit takes at most maxEncodedBytes(1) bytes, a line break two (CR LF); a round's
  // output briefly takes twice its bytes.
  bytes.reserve(std::max(page.maxEncodedBytes(n), 2 * n) + 2 * sizeof encoded);
  auto* src = reinterpret_cast<char16_t*>(text.data());
  for (size_t done = 0; done < n;) {
    const size_t take = std::min(n - done, kRoundUnits);
    separatorsToLineFeeds(src + done, take);
    // A high surrogate ending a round is held back for the next one.
    const CodecResult r =
        encodeKeepingBytes(page, src, done, done + take, encoded, done + take == n);
    appendWithCrLf(bytes, encoded, r.written);
    done += r.read;
  }
  return bytes;
}

void writePane(QPlainTextEdit* pane, const AnsiText& bytes) {
  const QString text = fromUserCodePage(bytes);
  if (paneShows(pane, text)) return;
  showText(pane, text);
}

}  // namespace hanverto
