// The progress bar: silent before its delay, at most five redraws a second, erasable.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "cli/progress_bar.h"

namespace hanverto::cli {
namespace {

class ProgressBarTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  std::string drawn() {
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }
  int fds_[2];
};

TEST_F(ProgressBarTest, AppearsOnlyAfterTheDelayAndThenAtMostFiveTimesASecond) {
  using namespace std::chrono_literals;
  ProgressBar bar(fds_[1], 1000, 1s);
  const auto t0 = ProgressBar::Clock::now();
  bar.update(500, t0 + 500ms);
  EXPECT_EQ(drawn(), "");
  bar.update(500, t0 + 1500ms);
  const std::string line = drawn();
  EXPECT_EQ(line.rfind("\r[###############...............]  50%", 0), 0u) << line;
  EXPECT_NE(line.find("500 B of 1000 B"), std::string::npos) << line;
  bar.update(600, t0 + 1600ms);
  EXPECT_EQ(drawn(), "");
  bar.update(2000, t0 + 1800ms);  // more than the total (a file that grew): shown as complete
  EXPECT_NE(drawn().find("100%"), std::string::npos);
  bar.clear();
  EXPECT_EQ(drawn(), "\r\033[K");
  bar.clear();
  EXPECT_EQ(drawn(), "");
}

TEST_F(ProgressBarTest, UnknownTotalShowsBytesDone) {
  ProgressBar bar(fds_[1], 0, std::chrono::seconds(0));
  bar.update(3 * 1024 * 1024, ProgressBar::Clock::now() + std::chrono::seconds(1));
  const std::string line = drawn();
  EXPECT_EQ(line.rfind("\r3.0 MiB  ", 0), 0u) << line;
  EXPECT_EQ(line.find('%'), std::string::npos) << line;
}

// The final flush keeps the bar up, full, saying what it waits for; a run too short to show the
// bar shows nothing then either.
TEST_F(ProgressBarTest, SaysItIsWritingToDiskUntilCleared) {
  using namespace std::chrono_literals;
  ProgressBar bar(fds_[1], 1000, 1s);
  const auto t0 = ProgressBar::Clock::now();
  bar.update(1000, t0 + 500ms);
  bar.showWritingToDisk(t0 + 600ms);
  EXPECT_EQ(drawn(), "");
  bar.showWritingToDisk(t0 + 1100ms);
  EXPECT_EQ(drawn(), "\r[##############################] 100%  1000 B  writing to disk...\033[K");
  bar.clear();
  EXPECT_EQ(drawn(), "\r\033[K");

  ProgressBar unknown(fds_[1], 0, 0s);
  unknown.update(2048, t0 + 1s);
  drawn();
  unknown.showWritingToDisk(t0 + 1100ms);
  EXPECT_EQ(drawn(), "\r2.0 KiB  writing to disk...\033[K");
}

TEST_F(ProgressBarTest, ClearingABarNeverShownWritesNothing) {
  ProgressBar bar(fds_[1], 1000, std::chrono::seconds(1));
  bar.clear();
  EXPECT_EQ(drawn(), "");
}

}  // namespace
}  // namespace hanverto::cli
