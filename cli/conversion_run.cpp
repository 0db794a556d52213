#include "cli/conversion_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/failures.h"
#include "cli/messages.h"
#include "cli/output_target.h"
#include "cli/progress_bar.h"
#include "cli/stream_converter.h"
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

// How messages name an encoding: the table code pages by their Windows number, as users of
// Windows know them; the others by the name users know them by (UTF-8, UTF-16LE, BIG5-HKSCS),
// never by a number of the registry's own.
std::string codePageText(unsigned number) {
  if (number == kCodePageGb18030) return "GB18030 (code page 54936)";
  const Encoding& e = *findEncoding(number);
  if (e.scheme != EncodingScheme::Table) return e.name;
  return "code page " + std::to_string(number);
}

// Whether invalid input becomes U+FFFD in the target, rather than '?': whether the target has it.
bool writesReplacementCharacter(unsigned number) {
  const char16_t replacement = 0xFFFD;
  char bytes[8];
  return CodePage::find(number)->encode(&replacement, 1, bytes).replaced == 0;
}

std::string charText(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

std::string where(const LossTally& t) {
  return "byte " + std::to_string(t.firstOffset) + ", line " + std::to_string(t.firstLine);
}

// "1 character", "3 characters".
std::string counted(uint64_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// The --strict error for the first loss of a text, whichever kind comes first.
std::string strictFailureText(const std::string& name, const StreamConverter& c) {
  const LossTally invalid = c.invalid();
  const LossTally unmappable = c.unmappable();
  if (invalid.count != 0 &&
      (unmappable.count == 0 || invalid.firstOffset <= unmappable.firstOffset)) {
    return name + ": not valid " + codePageText(c.sourceCodePage()) + " text at " + where(invalid);
  }
  return name + ": " + charText(unmappable.firstChar) + " at " + where(unmappable) + " is not in " +
         codePageText(c.targetCodePage());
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
    if (isatty(STDERR_FILENO)) {
      progress_.emplace(STDERR_FILENO, totalInputBytes(inputs_), kProgressDelay);
    }
  }

  int run() {
    for (const std::string& input : inputs_) convertOne(input);
    // The final flush of a large output can take a while: the bar stays up and says why.
    if (progress_) progress_->showWritingToDisk();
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
    StreamConverter converter(request);
    pending_.clear();
    for (;;) {
      char* room = pending_.reserveMore(kReadChunkBytes);
      const ssize_t got = read(fd, room, kReadChunkBytes);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw RunFailure{systemFailureText(name, errno)};
      }
      pending_.commit(static_cast<size_t>(got));
      const bool last = got == 0;
      size_t used = 0;
      try {
        used = converter.convert(pending_.data(), pending_.size(), last, converted_);
      } catch (const MalformedInput& bad) {
        throw RunFailure{name + ": not valid UTF-8 at byte " + std::to_string(bad.offset) +
                         ", line " + std::to_string(bad.line) + ": " + bad.reason};
      }
      pending_.consumeFront(used);
      if (options_.strict &&
          (converter.invalid().count != 0 || converter.unmappable().count != 0)) {
        throw RunFailure{strictFailureText(name, converter)};
      }
      output_->write(converted_.data(), converted_.size());
      wroteOutput_ |= !converted_.empty();
      converted_.clear();
      done_ += static_cast<uint64_t>(got);
      if (progress_) progress_->update(done_);
      if (last) break;
    }
    reportLosses(name, converter);
  }

  void reportLosses(const std::string& name, const StreamConverter& c) {
    const LossTally invalid = c.invalid();
    const LossTally unmappable = c.unmappable();
    if ((invalid.count == 0 && unmappable.count == 0) || options_.silent) return;
    clearProgress();
    const std::string substitute =
        writesReplacementCharacter(c.targetCodePage()) ? "U+FFFD" : "'?'";
    if (invalid.count != 0) {
      printMessage(name + ": " + counted(invalid.count, "invalid byte sequence") + " in " +
                   codePageText(c.sourceCodePage()) + " input became " + substitute +
                   " (the first at " + where(invalid) + ")");
    }
    if (unmappable.count != 0) {
      printMessage(name + ": " + counted(unmappable.count, "character") + " not in " +
                   codePageText(c.targetCodePage()) +
                   (options_.request.dropLacking
                        ? (unmappable.count == 1 ? " was left out" : " were left out")
                        : " became '?'") +
                   " (the first is " + charText(unmappable.firstChar) + " at " + where(unmappable) +
                   ")");
    }
  }

  const Options& options_;
  const std::vector<std::string> inputs_;
  std::optional<OutputTarget> output_;
  std::optional<ProgressBar> progress_;
  ByteBuffer pending_;    // read and not yet converted
  ByteBuffer converted_;  // converted and not yet written
  uint64_t done_ = 0;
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
