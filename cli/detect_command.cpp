#include "cli/detect_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/engine_names.h"
#include "cli/messages.h"
#include "files/byte_buffer.h"
#include "files/failures.h"

namespace hanverto::cli {
namespace {

// Reads up to `limit` bytes of fd into out. Returns whether it reached the end of the input;
// throws RunFailure on a read error.
bool readWindow(int fd, const std::string& name, size_t limit, std::string& out) {
  char chunk[64 * 1024];
  for (;;) {
    const size_t want = std::min(sizeof chunk, limit - out.size());
    if (want == 0) return false;
    const ssize_t got = read(fd, chunk, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw RunFailure{systemFailureText(name, errno)};
    }
    if (got == 0) return true;
    out.append(chunk, static_cast<size_t>(got));
  }
}

// Detects one input; returns whether its encoding was found.
bool detectOne(const std::string& input, bool full) {
  const bool standardInput = input == "-";
  const std::string name = standardInput ? "standard input" : input;
  int fd = STDIN_FILENO;
  if (!standardInput) {
    fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw RunFailure{systemFailureText(name, errno)};
  }
  std::string window;
  const size_t limit = full ? kFullDetectionBytes : kDetectionWindowBytes;
  // Room for the whole window at once: a string that grows by doubling would hold twice the cap
  // while it copies. Pages never written are never taken.
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  window.reserve(regular ? std::min(limit, static_cast<size_t>(st.st_size)) + 1 : limit + 1);
  Detection d;
  try {
    // One byte past the window tells whether the window is the whole file. --full reads the
    // usual window first: what is binary there (a NUL in every reading) is binary whole.
    readWindow(fd, name, kDetectionWindowBytes + 1, window);
    bool decided = false;
    if (full && window.size() > kDetectionWindowBytes) {
      d = detectEncoding(std::string_view(window).substr(0, kDetectionWindowBytes), false);
      decided = d.kind == Detection::Kind::Binary;
    }
    if (!decided) {
      if (full) readWindow(fd, name, limit + 1, window);
      const bool whole = window.size() <= limit;
      if (!whole) window.resize(limit);
      d = detectEncoding(window, whole);
    }
  } catch (...) {
    if (!standardInput) close(fd);
    throw;
  }
  if (!standardInput) close(fd);
  const std::string line = escapeControlCharacters(name) + ": " + detectionText(d) + "\n";
  std::fputs(line.c_str(), stdout);
  return d.kind == Detection::Kind::Encoding || d.kind == Detection::Kind::Ascii ||
         d.kind == Detection::Kind::Empty;
}

}  // namespace

std::string candidateList(const Detection& d) {
  std::string list;
  if (d.invalidUtf8Sequences != 0) {
    const size_t n = d.invalidUtf8Sequences;
    list = "UTF-8 but for " + std::to_string(n) +
           (n == 1 ? " invalid byte sequence" : " invalid byte sequences") +
           ", the first at byte " + std::to_string(d.firstInvalidUtf8Byte);
  }
  for (const Encoding* e : d.candidates) list += (list.empty() ? "" : ", ") + std::string(e->name);
  return list;
}

std::string detectionText(const Detection& d) {
  switch (d.kind) {
    case Detection::Kind::Empty:
      return "empty";
    case Detection::Kind::Binary:
      return "binary";
    case Detection::Kind::Unsure:
      return "unsure (" + candidateList(d) + ")";
    case Detection::Kind::Ascii:
      return "ASCII (100 %)";
    case Detection::Kind::Encoding:
      break;
  }
  std::string text = std::string(d.encoding->name) + " (" + std::to_string(d.confidence) + " %)";
  if (d.script != DetectedScript::None) text += std::string(" ") + detectedScriptName(d.script);
  if (d.byteOrderMark) text += ", byte-order mark";
  return text;
}

int runDetect(const Options& options) {
  const std::vector<std::string> inputs =
      options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs;
  bool all = true;
  for (const std::string& input : inputs) {
    try {
      all &= detectOne(input, options.full);
    } catch (const RunFailure& failure) {
      std::fflush(stdout);
      printMessage(failure.message);
      all = false;
    }
  }
  if (std::fflush(stdout) != 0) return 1;
  return all ? 0 : 1;
}

}  // namespace hanverto::cli
