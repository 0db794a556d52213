#include "cli/conversion_run.h"
#include "cli/engine_names.h"
#include "files/read_size.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "cli/detect_command.h"
#include "cli/messages.h"
#include "cli/progress_bar.h"
#include "conversion/codepage.h"
#include "conversion/detection.h"
#include "conversion/encodings.h"
#include "files/batch/source_check.h"
#include "files/failures.h"
#include "files/loss_messages.h"
#include "files/output_target.h"
#include "files/stream_converter.h"

namespace hanverto::cli {
namespace {

// Work that takes longer than this gets a progress bar (when standard error is a terminal).
constexpr auto kProgressDelay = std::chrono::seconds(1);

bool isStandardInput(const std::string& input) { return input == "-"; }

std::string displayName(const std::string& input) {
  return isStandardInput(input) ? "standard input" : input;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The total size of the inputs when all are regular files, else 0 (unknown).
uint64_t totalInputBytes(const std::vector<std::string>& inputs) {
  uint64_t total = 0;
  for (const std::string& input : inputs) {
    struct stat st;
    const int rc = isStandardInput(input) ? fstat(STDIN_FILENO, &st) : stat(input.c_str(), &st);
    if (rc != 0 || !S_ISREG(st.st_mode)) return 0;
    total += static_cast<uint64_t>(st.st_size);
  }
  return total;
}

// The bytes of the byte-order mark that `text` in `codePage` starts with, or 0.
size_t byteOrderMarkLength(std::string_view text, unsigned codePage) {
  const Encoding* e = findEncoding(codePage);
  if (codePage == kCodePageUtf8) return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  if (codePage == kCodePageUtf16 || (e != nullptr && !isByteString(e->scheme))) {
    const std::string_view mark = text.substr(0, 2);
    return mark == "\xFF\xFE" || mark == "\xFE\xFF" ? 2 : 0;
  }
  return 0;
}

// The name of what a named source reads, as refusals name it.
std::string readAsText(const ConversionRequest& request) {
  const unsigned source = sourceCodePage(request);
  if (source == kCodePageGbk || source == kCodePageGb18030) return "GB";
  return findEncoding(source)->name;
}

class Run {
 public:
  explicit Run(const Options& options)
      : options_(options),
        inputs_(options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs) {
    if (options.output) {
      output_.emplace(*options.output);
    } else {
      output_.emplace();
    }
    refuseInputsThatAreTheOutput();
    if (!options.quiet && isatty(STDERR_FILENO)) {
      progress_.emplace(STDERR_FILENO, totalInputBytes(inputs_), kProgressDelay);
    }
  }

  int run() {
    if (inputs_.size() > 1) judgeFilesFirst();
    for (const std::string& input : inputs_) convertOne(input);
    // The final flush of a large output file can take a while: the bar stays up and says why.
    if (progress_ && output_->commitWritesToDisk()) progress_->showWritingToDisk();
    output_->commit();
    clearProgress();
    return 0;
  }

  // Anything printed while the bar is shown starts on a clean line.
  void clearProgress() {
    if (progress_) progress_->clear();
  }

 private:
  // An input that is the file being written in place would be read back as it grows, until the
  // disk is full (`hanverto-convert chs2cht f >> f`). Checked for all inputs before anything is
  // written, and again on each open file in case a name changed meanwhile. Replacing OUT at the
  // end (-o OUT with OUT an input) reads the old file and is fine.
  void refuseInputsThatAreTheOutput() {
    written_ = output_->fileWrittenInPlace();
    if (!written_) return;
    for (const std::string& input : inputs_) {
      struct stat st;
      const int rc = isStandardInput(input) ? fstat(STDIN_FILENO, &st) : stat(input.c_str(), &st);
      if (rc == 0) refuseIfOutput(displayName(input), st);
    }
  }

  void refuseIfOutput(const std::string& name, const struct stat& input) const {
    if (written_ && S_ISREG(input.st_mode) && sameFile(input, *written_)) {
      throw RunFailure{name + ": input file is output file"};
    }
  }

  // Several inputs to one output: the files among them are judged before anything is written,
  // so that one refused leaves the output untouched.
  void judgeFilesFirst() {
    for (const std::string& input : inputs_) {
      if (isStandardInput(input)) continue;
      const int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;  // reported when it is its turn
      struct stat st {};
      std::optional<SourceWindow> window;
      if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) window = readSourceWindow(fd);
      close(fd);
      if (!window) continue;
      ConversionRequest request = options_.request;
      const bool copying = copying_;
      apply(input, judge(request, window->bytes, window->whole), request);
      copying_ = copying;
    }
  }

  void convertOne(const std::string& input) {
    const std::string name = displayName(input);
    int fd = STDIN_FILENO;
    if (!isStandardInput(input)) {
      fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) throw RunFailure{systemFailureText(name, errno)};
    }
    struct Closer {
      int fd;
      ~Closer() {
        if (fd != STDIN_FILENO) close(fd);
      }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) == 0) refuseIfOutput(name, st);

    ConversionRequest request = options_.request;
    pending_.clear();
    bool atEnd = false;
    copying_ = false;
    const bool detecting = options_.fromAuto || options_.encodingAuto;
    if (S_ISREG(st.st_mode) && (detecting || !options_.force)) {
      // A file: its window is read apart, however far into it the first byte that is not ASCII
      // lies, and the conversion reads it from the start.
      const off_t at = lseek(fd, 0, SEEK_CUR);
      const std::optional<SourceWindow> window = readSourceWindow(fd, at < 0 ? 0 : uint64_t(at));
      if (!window) throw RunFailure{systemFailureText(name, errno)};
      apply(name, judge(request, window->bytes, window->whole), request);
    } else if (options_.encodingDefault) {
      atEnd = passAsciiThrough(fd, name);
      if (!pending_.empty()) {
        apply(name, judge(request, std::string_view(pending_.data(), pending_.size()), atEnd),
              request);
      }
    } else if (detecting) {
      // The first window decides, before anything of this input is written.
      atEnd = readFront(fd, name);
      size_t windowEnd = kDetectionWindowBytes;
      if (!atEnd) atEnd = readPastAscii(fd, name, windowEnd);
      const bool whole = atEnd && pending_.size() <= windowEnd;
      const std::string_view window(pending_.data(), std::min(pending_.size(), windowEnd));
      apply(name, judge(request, window, whole), request);
    } else if (!options_.force) {
      // What the first read brings is judged before it is converted; no more is waited for, so
      // that text arriving a line at a time is still converted as it comes.
      atEnd = readMore(fd, name, kReadChunkBytes);
      apply(name, judge(request, std::string_view(pending_.data(), pending_.size()), atEnd),
            request);
    }
    request.startsOutput = !wroteOutput_;
    // A text copied after others keeps no byte-order mark in the middle of the output.
    bool dropMark = copying_ && wroteOutput_;
    StreamConverter converter(request);
    // What was read ahead is converted before anything more is waited for.
    bool readAhead = !pending_.empty();
    for (;;) {
      ssize_t got = 0;
      if (!atEnd && !readAhead) {
        char* room = pending_.reserveMore(kReadChunkBytes);
        got = read(fd, room, kReadChunkBytes);
        if (got < 0) {
          if (errno == EINTR) continue;
          throw RunFailure{systemFailureText(name, errno)};
        }
        pending_.commit(static_cast<size_t>(got));
        atEnd = got == 0;
      }
      readAhead = false;
      const bool last = atEnd;
      size_t used = 0;
      try {
        used = converter.convert(pending_.data(), pending_.size(), last, converted_);
      } catch (const MalformedInput& bad) {
        throw RunFailure{name + ": not valid UTF-8 at byte " + std::to_string(bad.offset) +
                         ", line " + std::to_string(bad.line) + ": " + bad.reason};
      }
      if (options_.strict &&
          (converter.invalid().count != 0 || converter.unmappable().count != 0)) {
        throw RunFailure{strictFailureText(name, converter)};
      }
      // A text already in the target is checked as the conversion would check it, and copied.
      if (copying_) {
        converted_.clear();
        converted_.append(pending_.data(), used);
        if (dropMark && used != 0) {
          converted_.consumeFront(byteOrderMarkLength(
              std::string_view(converted_.data(), converted_.size()), request.to));
          dropMark = false;
        }
      }
      pending_.consumeFront(used);
      output_->write(converted_.data(), converted_.size());
      wroteOutput_ |= !converted_.empty();
      converted_.clear();
      done_ += static_cast<uint64_t>(got);
      if (progress_) progress_->update(done_);
      if (last) break;
    }
    reportLosses(name, converter);
  }

  // Reads the first window of an input, and a byte more to tell whether it is all of it, into
  // pending_. Returns whether the input ended.
  bool readFront(int fd, const std::string& name) {
    while (pending_.size() <= kDetectionWindowBytes) {
      if (readMore(fd, name, kDetectionWindowBytes + 1 - pending_.size())) return true;
    }
    return false;
  }

  // -f auto, when the first window is ASCII: reads on until a byte that is not (at most
  // kAsciiLookaheadBytes), and a window past it, into pending_; windowEnd becomes the end of the
  // window to detect on. Returns whether the input ended.
  bool readPastAscii(int fd, const std::string& name, size_t& windowEnd) {
    size_t scanned = 0;
    for (;;) {
      const size_t other = scanned + firstNonAsciiTextByte(std::string_view(
                                         pending_.data() + scanned, pending_.size() - scanned));
      if (other < pending_.size() || pending_.size() >= kAsciiLookaheadBytes) {
        windowEnd = std::min(other, kAsciiLookaheadBytes) + kDetectionWindowBytes;
        break;
      }
      scanned = pending_.size();
      if (readMore(fd, name, kReadChunkBytes)) return true;
    }
    while (pending_.size() <= windowEnd) {
      if (readMore(fd, name, windowEnd + 1 - pending_.size())) return true;
    }
    return false;
  }

  // Appends up to `want` more bytes of the input to pending_; returns whether it ended.
  bool readMore(int fd, const std::string& name, size_t want) {
    for (;;) {
      const ssize_t got = read(fd, pending_.reserveMore(want), want);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw RunFailure{systemFailureText(name, errno)};
      }
      pending_.commit(static_cast<size_t>(got));
      done_ += static_cast<uint64_t>(got);
      return got == 0;
    }
  }

  SourceVerdict judge(const ConversionRequest& request, std::string_view window, bool whole) const {
    SourceChoice choice;
    choice.detect = options_.fromAuto || options_.encodingAuto;
    choice.fallback = options_.fallback;
    return checkSource(request, choice, window, whole);
  }

  // Reads the input as the verdict says, or refuses it: nothing of it is written then.
  void apply(const std::string& name, const SourceVerdict& v, ConversionRequest& request) {
    using Kind = SourceVerdict::Kind;
    const bool detecting = options_.fromAuto || options_.encodingAuto;
    const char* naming = options_.fromAuto ? "-f" : "--encoding";
    switch (v.kind) {
      case Kind::Read:
        if (detecting) setSourceCodePage(request, v.codePage);
        return;
      case Kind::AlreadyInTarget:
        if (!detecting) break;
        copying_ = true;
        setSourceCodePage(request, v.codePage);
        return;
      case Kind::NotChinese:
        // Text read right that holds no Chinese passes unchanged.
        if (v.codePage != 0) {
          if (detecting) setSourceCodePage(request, v.codePage);
          return;
        }
        break;
      case Kind::Binary:
        if (options_.fallback) {
          setSourceCodePage(request, *options_.fallback);
          copying_ = options_.fromAuto && request.from == request.to;
          return;
        }
        throw RunFailure{name + ": not text in any encoding (binary); name its code page with " +
                         naming};
      case Kind::Unsure:
        throw RunFailure{name + ": " +
                         (v.candidates.empty() ? v.reason
                                               : "the encoding is unclear (" + v.candidates + ")") +
                         "; name it with " + naming +
                         ", or give --fallback " + (options_.fromAuto ? "CP" : "NAME")};
      case Kind::OtherEncoding:
        break;
    }
    // A named source, or the one chs2cht and cht2chs take by default, that the text plainly is
    // not in: nothing is converted, and --force converts as told.
    const bool forceable = !detecting || options_.encodingDefault;
    if (options_.force && forceable) {
      if (options_.encodingDefault) setSourceCodePage(request, kCodePageGbk);
      return;
    }
    throw RunFailure{name + ": " + v.reason + "; nothing converted" +
                     (forceable ? " (--force reads it as " +
                                      (options_.encodingDefault ? std::string("GB")
                                                                : readAsText(request)) +
                                      ")"
                                : std::string())};
  }

  // chs2cht and cht2chs without --encoding, reading a stream: ASCII lines are the same text in
  // every encoding they read, so those that come before anything else are written as they come,
  // and the read that brings anything else decides the encoding (pending_ holds it). Returns
  // whether the input ended.
  bool passAsciiThrough(int fd, const std::string& name) {
    for (;;) {
      bool ended = readMore(fd, name, kReadChunkBytes);
      const std::string_view read(pending_.data(), pending_.size());
      const size_t ascii = firstNonAsciiTextByte(read);
      // Whole lines only: in UTF-16 an ASCII letter is followed by a zero byte.
      const size_t lineEnd = ascii == read.size() ? ascii : read.rfind('\n', ascii) + 1;
      if (lineEnd != 0) {
        output_->write(pending_.data(), lineEnd);
        wroteOutput_ = true;
        pending_.consumeFront(lineEnd);
      }
      if (ended || !pending_.empty()) {
        // A character cut by the read: its rest is on its way.
        while (!ended && pending_.size() < 4) ended = readMore(fd, name, kReadChunkBytes);
        return ended;
      }
    }
  }

  void reportLosses(const std::string& name, const StreamConverter& c) {
    if (options_.silent) return;
    const std::vector<std::string> lines =
        lossLines(name, c, options_.request.dropLacking, copying_);
    if (lines.empty()) return;
    clearProgress();
    for (const std::string& line : lines) printMessage(line);
  }

  const Options& options_;
  const std::vector<std::string> inputs_;
  std::optional<OutputTarget> output_;
  std::optional<ProgressBar> progress_;
  ByteBuffer pending_;    // read and not yet converted
  ByteBuffer converted_;  // converted and not yet written
  uint64_t done_ = 0;
  bool copying_ = false;      // -f auto: this input is in the target already
  bool wroteOutput_ = false;  // any text of the output yet (a UTF-16 byte-order mark comes once)
  std::optional<struct stat> written_;  // the file written in place, if any
};

}  // namespace

int runConversion(const Options& options) {
  Run run(options);
  try {
    return run.run();
  } catch (...) {
    run.clearProgress();
    throw;
  }
}

}  // namespace hanverto::cli
