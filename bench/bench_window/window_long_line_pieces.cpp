// What laying out one long line in pieces would cost, beside the toolkit's layout of the whole
// paragraph that the panes use: the measure for a layout of the panes' own that keeps a long
// line's wrapped-line starts and lays out only what changed. On a line of 5 million characters
// of the window benchmark's text and one of Chinese with punctuation, in the input pane's font
// and wrapping width (and 1.5 and 2.5 times as wide), it prints:
//   - the whole paragraph laid out at once, and its character attributes alone (what every
//     layout of the whole line pays before shaping); and laid out only as far as the wrapped
//     line at a place in it (what a layout that stopped below the screen would pay: the
//     toolkit makes wrapped lines one after the other from the paragraph's start);
//   - the same wrapped lines found from layouts of pieces of a few thousand characters, each
//     starting where a wrapped line starts, and whether they are the same lines;
//   - for single characters typed at random places: the characters laid out again from the
//     wrapped line before the edit until a wrapped line starts where it started before (from
//     there on nothing changes), and the time that takes; and the time to lay out only a
//     screen of wrapped lines from the edit on.
// Run: QT_QPA_PLATFORM=offscreen build/hanverto-window-long-line-pieces

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/bench_window/simplified_chinese_window.h"
#include "ui/window/main_window.h"
#include "ui/window/startup.h"

namespace {

struct Wrapping {
  QFont font;
  QTextOption option;
  qreal width = 0;
};

// Lays `text` out as one paragraph, as far as the wrapped line that holds `upTo`; the start of
// each wrapped line.
std::vector<int> wholeParagraph(const QString& text, const Wrapping& wrapping, int upTo = INT_MAX) {
  QTextLayout layout(text, wrapping.font);
  layout.setTextOption(wrapping.option);
  std::vector<int> starts;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(wrapping.width);
    starts.push_back(line.textStart());
    if (line.textStart() + line.textLength() > upTo) break;
  }
  layout.endLayout();
  return starts;
}

// Appends the starts of the wrapped lines of `text` from `from` (a wrapped line's start), laid
// out a piece at a time; the last two lines of a piece, which its cut may have ended early,
// start the next piece. Stops before a start that `rejoins` accepts. Returns the characters laid
// out.
qsizetype inPieces(const QString& text, int from, const Wrapping& wrapping, int lineLimit,
                   const std::function<bool(int)>& rejoins, std::vector<int>& starts) {
  qsizetype laidOut = 0;
  int piece = 4096;
  for (int start = from; lineLimit > 0;) {
    const int length = std::min<int>(piece, text.size() - start);
    const bool last = start + length == text.size();
    QTextLayout layout(text.mid(start, length), wrapping.font);
    layout.setTextOption(wrapping.option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
      line.setLineWidth(wrapping.width);
    layout.endLayout();
    laidOut += length;
    const int kept = last ? layout.lineCount() : layout.lineCount() - 2;
    if (kept < 1) {
      if (last) break;
      piece *= 2;  // a wrapped line longer than the piece
      continue;
    }
    for (int i = 0; i < kept && lineLimit > 0; ++i, --lineLimit) {
      const int lineStart = start + layout.lineAt(i).textStart();
      if (lineStart > from && rejoins(lineStart)) return laidOut;
      starts.push_back(lineStart);
    }
    if (last) break;
    start += layout.lineAt(kept).textStart();
  }
  return laidOut;
}

double milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

// Types 20 characters at random places into `text`, keeping its wrapped lines' starts by laying
// out again only what changed; prints what that cost, and whether the starts kept are the
// whole paragraph's in the end.
bool typeAtRandom(QString text, const Wrapping& wrapping, int screenLines) {
  std::vector<int> starts = wholeParagraph(text, wrapping);
  QElapsedTimer timer;
  QRandomGenerator random(20261215);
  std::vector<double> rejoinTimes, screenTimes;
  std::vector<qsizetype> rejoinCharacters;
  for (int edit = 0; edit < 20; ++edit) {
    const int at = random.bounded(int(text.size()));
    text.insert(at, QChar(u"a 中，"[random.bounded(4)]));
    auto line = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
    if (line > 0) --line;  // a word may move back onto the line before
    // A screen of wrapped lines from the edit on: all a layout that waits for the rest needs.
    std::vector<int> screen;
    timer.start();
    inPieces(
        text, starts[line], wrapping, screenLines, [](int) { return false; }, screen);
    screenTimes.push_back(milliseconds(timer));
    // Every wrapped line that moved, until one starts where it did before the edit.
    auto old = std::upper_bound(starts.begin(), starts.end(), at);
    int rejoined = -1;
    std::vector<int> fresh;
    timer.start();
    const qsizetype laidOut = inPieces(
        text, starts[line], wrapping, INT_MAX,
        [&](int start) {
          if (start <= at + 1) return false;
          while (old != starts.end() && *old + 1 < start) ++old;
          if (old == starts.end() || *old + 1 != start) return false;
          rejoined = int(old - starts.begin());
          return true;
        },
        fresh);
    rejoinTimes.push_back(milliseconds(timer));
    rejoinCharacters.push_back(laidOut);
    // The lines from where they rejoined move one character on; those before are the new ones.
    const auto kept = rejoined >= 0 ? starts.begin() + rejoined : starts.end();
    for (auto i = kept; i != starts.end(); ++i) ++*i;
    starts.insert(starts.erase(starts.begin() + line, kept), fresh.begin(), fresh.end());
  }
  const bool same = starts == wholeParagraph(text, wrapping);
  auto median = [](auto values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  std::printf(
      "  width %.0f, %zu lines: 20 characters typed at random places: until the wrapped lines "
      "rejoin, median %lld "
      "characters laid out again (most %lld), %.1f ms (most %.1f); a screen of %d lines from "
      "the edit on, median %.2f ms (most %.2f); the lines kept %s the whole paragraph's\n",
      wrapping.width, starts.size(), static_cast<long long>(median(rejoinCharacters)),
      static_cast<long long>(*std::max_element(rejoinCharacters.begin(), rejoinCharacters.end())),
      median(rejoinTimes), *std::max_element(rejoinTimes.begin(), rejoinTimes.end()), screenLines,
      median(screenTimes), *std::max_element(screenTimes.begin(), screenTimes.end()),
      same ? "are" : "are NOT");
  return same;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!hanverto::bench::useSimplifiedChineseLocale()) return 1;
  QApplication app(argc, argv);
  hanverto::prepareApplication(app);
  hanverto::TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  const QPlainTextEdit* pane = form.Memo1;
  const QTextDocument* document = pane->document();
  const Wrapping wrapping{document->defaultFont(), document->defaultTextOption(),
                          pane->viewport()->width() - 2 * document->documentMargin()};
  const int screenLines = pane->viewport()->height() / pane->fontMetrics().height() + 1;

  bool allSame = true;
  // The window benchmark's text, and Chinese with punctuation that may not start a line.
  for (const QString& repeated :
       {QStringLiteral("中文信息处理abc "), QStringLiteral("中文信息处理，简体繁体转换。")}) {
    QString text;
    while (text.size() < 5'000'000) text += repeated;
    std::printf("%s...\n", qPrintable(repeated));
    QElapsedTimer timer;
    timer.start();
    {
      QTextLayout layout(text, wrapping.font);
      layout.nextCursorPosition(0);  // itemizes and finds the character attributes of all of it
    }
    const double attributes = milliseconds(timer);
    timer.start();
    std::vector<int> starts = wholeParagraph(text, wrapping);
    const double whole = milliseconds(timer);
    std::printf("  laid out only as far as the wrapped line at character");
    for (const int upTo : {50'000, 1'000'000, 2'500'000, 4'999'000}) {
      timer.start();
      wholeParagraph(text, wrapping, upTo);
      std::printf(" %d: %.0f ms%s", upTo, milliseconds(timer), upTo < 4'999'000 ? "," : "\n");
    }
    std::vector<int> pieces;
    timer.start();
    inPieces(
        text, 0, wrapping, INT_MAX, [](int) { return false; }, pieces);
    const double inPiecesTime = milliseconds(timer);
    std::printf(
        "  %lld characters, %zu wrapped lines: the whole paragraph %.0f ms (its character "
        "attributes alone %.0f ms); in pieces %.0f ms, %s lines\n",
        static_cast<long long>(text.size()), starts.size(), whole, attributes, inPiecesTime,
        pieces == starts ? "the same" : "OTHER");

    allSame = pieces == starts && allSame;
    // Wider panes (a maximised window) wrap elsewhere, and how far a change carries depends on
    // where the breaks fall.
    for (const qreal width : {wrapping.width, wrapping.width * 1.5, wrapping.width * 2.5}) {
      Wrapping wider = wrapping;
      wider.width = width;
      allSame = typeAtRandom(text, wider, screenLines) && allSame;
    }
  }
  return allSame ? 0 : 1;
}
