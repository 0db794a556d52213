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
#include "files/failures.h"
#include "files/loss_messages.h"
#include "cli/messages.h"
#include "files/output_target.h"
#include "cli/progress_bar.h"
#include "files/stream_converter.h"
#include "conversion/codepage.h"
#include "conversion/encodings.h"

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

bool isGb(unsigned number) { return number == kCodePageGbk || number == kCodePageGb18030; }

// The commands that read GB text (their GB side, or the text they change the script of, being
// in a GB code page).
bool readsGb(const ConversionRequest& r) {
  switch (r.command) {
    case Command::Gb2Utf8:
      return isGb(r.gbCodePage);
    case Command::Gb2Big5:
      return true;
    case Command::Chs2Cht:
    case Command::Cht2Chs:
      return isGb(r.textEncoding);
    default:
      return false;
  }
}

// What to run instead of a GB command on text in `e`.
std::string insteadOfGb(Command command, const Encoding& e) {
  const std::string name = e.name;
  switch (command) {
    case Command::Gb2Utf8:
      if (e.number == kCodePageUtf8) return "it is UTF-8 already";
      return "use 'hanverto-convert transcode -f " + name + " -t UTF-8'";
    case Command::Chs2Cht:
    case Command::Cht2Chs:
      return "use 'hanverto-convert " + std::string(commandName(command)) + " --encoding " + name +
             "' (or --encoding auto)";
    default:
      return "convert it to GB first with 'hanverto-convert transcode -f " + name + " -t GBK'";
  }
}

// The encoding chs2cht and cht2chs read text detected as `d` in, or 0 when they cannot.
unsigned scriptTextEncodingOf(const Detection& d) {
  switch (d.kind) {
    case Detection::Kind::Empty:
    case Detection::Kind::Ascii:
      return kCodePageGbk;  // ASCII passes through either path unchanged
    case Detection::Kind::Encoding: {
      const unsigned number = d.encoding->number;
      return number == kCodePageGbk || isScriptTextEncoding(number) ? number : 0;
    }
    default:
      return 0;
  }
}

// Whether text detected as `d` is already in the target code page byte for byte.
bool alreadyInTarget(const Detection& d, unsigned to) {
  const Encoding& target = *findEncoding(to);
  switch (d.kind) {
    case Detection::Kind::Empty:
      return true;
    case Detection::Kind::Ascii:
      return isByteString(target.scheme);
    case Detection::Kind::Encoding:
      return d.encoding->number == to ||
             (to == kCodePageUtf16 && d.encoding->number == kCodePageUtf16Le && d.byteOrderMark);
    default:
      return false;
  }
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
    struct stat st;
    if (fstat(fd, &st) == 0) refuseIfOutput(name, st);

    ConversionRequest request = options_.request;
    request.startsOutput = !wroteOutput_;
    pending_.clear();
    bool atEnd = false;
    copying_ = false;
    if (options_.fromAuto || options_.encodingAuto) {
      // The first window decides, before anything of this input is written.
      atEnd = readFront(fd, name);
      size_t windowEnd = kDetectionWindowBytes;
      if (!atEnd) atEnd = readPastAscii(fd, name, windowEnd);
      const bool whole = atEnd && pending_.size() <= windowEnd;
      const std::string_view window(pending_.data(), std::min(pending_.size(), windowEnd));
      if (options_.fromAuto) {
        chooseSource(name, detectEncoding(window, whole), request);
      } else {
        chooseTextEncoding(name, detectEncoding(window, whole), request);
      }
    } else if (readsGb(request)) {
      // What the first read brings is checked before it is converted; no more is waited for, so
      // that text arriving a line at a time is still converted as it comes.
      atEnd = readMore(fd, name, kReadChunkBytes);
      if (const Encoding* other =
              plainlyNotGb(std::string_view(pending_.data(), pending_.size()), atEnd)) {
        refuseOrWarnNotGb(name, *other, request.command);
      }
    }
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

  // -f auto: the source code page of this input, or copying when it is the target already.
  void chooseSource(const std::string& name, const Detection& d, ConversionRequest& request) {
    if (alreadyInTarget(d, request.to)) {
      copying_ = true;
      request.from = request.to;
      return;
    }
    if (d.kind == Detection::Kind::Encoding || d.kind == Detection::Kind::Ascii) {
      request.from = d.encoding->number;
      return;
    }
    if (options_.fallback) {
      request.from = *options_.fallback;
      copying_ = request.from == request.to;
      return;
    }
    if (d.kind == Detection::Kind::Binary) {
      throw RunFailure{name + ": not text in any encoding (binary); name its code page with -f"};
    }
    throw RunFailure{name + ": the encoding is unclear (" + candidateList(d) +
                     "); name it with -f, or give --fallback CP"};
  }

  // chs2cht/cht2chs --encoding auto: the encoding of this input's text.
  void chooseTextEncoding(const std::string& name, const Detection& d, ConversionRequest& request) {
    if (const unsigned number = scriptTextEncodingOf(d)) {
      request.textEncoding = number;
      return;
    }
    if (options_.fallback) {
      request.textEncoding = *options_.fallback;
      return;
    }
    if (d.kind == Detection::Kind::Encoding) {
      throw RunFailure{
          name + ": the text is " + d.encoding->name +
          ", which cannot hold both Simplified and Traditional characters" +
          (d.encoding->number == kCodePageBig5 ? " (for Big5: big52gb, gb2big5)" : "")};
    }
    if (d.kind == Detection::Kind::Binary) {
      throw RunFailure{name + ": not text in any encoding (binary); name it with --encoding"};
    }
    throw RunFailure{name + ": the encoding is unclear (" + candidateList(d) +
                     "); name it with --encoding, or give --fallback NAME"};
  }

  void refuseOrWarnNotGb(const std::string& name, const Encoding& e, Command command) {
    const std::string text =
        name + ": the input is " + e.name + ", not GB: " + insteadOfGb(command, e);
    if (options_.strict) throw RunFailure{text + " (--strict)"};
    clearProgress();
    printMessage("warning: " + text);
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
