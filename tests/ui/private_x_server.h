#pragma once
// A private X server (Xvfb) for the tests that need a real window system: started on a display
// number the server picks itself (-displayfd), so it never meets another server, and ended by
// its process id.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QStandardPaths>
#include <cstdlib>
#include <string>

namespace hanverto::test_support {

class PrivateXServer {
 public:
  // Starts Xvfb when it is installed; display() is empty when it is not or did not start.
  PrivateXServer() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return;
    const QByteArray program = xvfb.toLocal8Bit();
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) dup2(quiet, STDERR_FILENO);
      const std::string fd = std::to_string(ready[1]);
      execl(program.constData(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24",
            "-dpi", "96", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    if (pid_ < 0) {
      close(ready[0]);
      return;
    }
    // The server writes its display number and a line feed once it accepts clients.
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (!number.empty()) display_ = ":" + QByteArray::fromStdString(number);
  }

  ~PrivateXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N", or empty without a server.
  const QByteArray& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  QByteArray display_;
};

}  // namespace hanverto::test_support
