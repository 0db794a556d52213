/*
 * Draws one status line in place: each drawing starts with a carriage return and ends with the
 * escape that erases the rest of the line, so a shorter text leaves nothing of a longer one.
 * update() records progress and redraws when due, showWritingToDisk() puts a notice in its place,
 * and clear() erases it. They share shown_, which tells whether a line is on the terminal.
 */
#include "cli/progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace hanverto::cli {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
constexpr int kBarWidth = 30;

// 1536 is divided once and gives "1.5 KiB". TiB is the last unit, so larger amounts stay in it.
std::string humanBytes(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

void writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t n = text.size();
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w <= 0) return;  // a progress bar that cannot be drawn is not worth failing the run for
    p += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

ProgressBar::ProgressBar(int fd, uint64_t totalBytes, Clock::duration delay)
    : fd_(fd),
      total_(totalBytes),
      start_(Clock::now()),
      showFrom_(start_ + delay),
      nextDraw_(showFrom_) {}

void ProgressBar::update(uint64_t doneBytes, Clock::time_point now) {
  // Stored even when nothing is drawn, since showWritingToDisk() prints it later.
  done_ = doneBytes;
  // nextDraw_ starts at showFrom_, so this one test enforces both the initial delay and the redraw
  // interval.
  if (now < nextDraw_) return;
  nextDraw_ = now + kRedrawEvery;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double perSecond = seconds > 0 ? doneBytes / seconds : 0;
  std::string line = "\r";
  if (total_ != 0) {
    // Capped so that filled stays within kBarWidth and the count of dots never goes negative. 50
    // of 200 bytes gives 7 marks, 23 dots and 25%.
    const uint64_t done = doneBytes < total_ ? doneBytes : total_;
    const int filled = static_cast<int>(done * kBarWidth / total_);
    line += '[';
    line.append(filled, '#');
    line.append(kBarWidth - filled, '.');
    char percent[16];
    std::snprintf(percent, sizeof percent, "] %3d%%  ", static_cast<int>(done * 100 / total_));
    line += percent;
    line += humanBytes(done) + " of " + humanBytes(total_);
  } else {
    line += humanBytes(doneBytes);
  }
  line += "  " + humanBytes(perSecond) + "/s\033[K";
  writeAll(fd_, line);
  shown_ = true;
}

void ProgressBar::showWritingToDisk(Clock::time_point now) {
  if (!shown_ && now < showFrom_) return;
  std::string line = "\r";
  if (total_ != 0) {
    line += '[';
    line.append(kBarWidth, '#');
    line += "] 100%  ";
  }
  line += humanBytes(done_) + "  writing to disk...\033[K";
  writeAll(fd_, line);
  shown_ = true;
}

void ProgressBar::clear() {
  if (!shown_) return;
  writeAll(fd_, "\r\033[K");
  shown_ = false;
}

}  // namespace hanverto::cli
