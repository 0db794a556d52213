#pragma once
// A one-line progress bar on a terminal, for runs long enough to leave the user wondering: it
// appears only after `delay` and is redrawn at most five times a second, so short runs print
// nothing and long ones cost nothing measurable.

#include <chrono>
#include <cstdint>

namespace hanverto::cli {

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;

  // Draws on fd; totalBytes 0 means the size is not known (input from a pipe), and then only the
  // bytes done and the speed are shown.
  ProgressBar(int fd, uint64_t totalBytes, Clock::duration delay);

  // `doneBytes` of the input have been converted.
  void update(uint64_t doneBytes) { update(doneBytes, Clock::now()); }
  void update(uint64_t doneBytes, Clock::time_point now);
  // All input is converted and the output is being made durable, which can take a while: the bar,
  // if it is shown or due, says so and stays until clear().
  void showWritingToDisk() { showWritingToDisk(Clock::now()); }
  void showWritingToDisk(Clock::time_point now);
  // Erases the bar, if it is shown, so that a message or the shell prompt starts a clean line.
  void clear();

 private:
  int fd_;
  uint64_t total_;
  Clock::time_point start_;
  Clock::time_point showFrom_;
  Clock::time_point nextDraw_;
  uint64_t done_ = 0;
  bool shown_ = false;
};

}  // namespace hanverto::cli
