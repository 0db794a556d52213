#pragma once
// What every fuzz target shares: exact-size copies of the input (AddressSanitizer then flags a
// read one element past the end), output buffers guarded by a canary, the code pages to cover,
// and a check that names the broken property before it aborts, so that libFuzzer saves the input.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conversion/encodings.h"

namespace hanverto::fuzz {

// What the current input is exercising ("code page 950, decode"), printed with a failure so
// that a report says where to look before anyone replays it.
constexpr size_t kNoteSize = 256;

inline char* contextNote() {
  static char note[kNoteSize];
  return note;
}

template <typename... Args>
void noteContext(const char* format, Args... args) {
  std::snprintf(contextNote(), kNoteSize, format, args...);
}

// Reports a broken property and aborts; libFuzzer writes the input that caused it.
[[noreturn]] inline void fail(const char* file, int line, const char* condition, const char* what) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n  check: %s\n  while: %s\n", file, line, what,
               condition, contextNote());
  std::fflush(stderr);
  std::abort();
}

#define FUZZ_CHECK(condition, what)                                                 \
  do {                                                                              \
    if (!(condition)) ::hanverto::fuzz::fail(__FILE__, __LINE__, #condition, what); \
  } while (0)

// A code page CodePage::find knows (any row of the registry), and one it does not (20936 exists
// on Windows, not here).
inline constexpr unsigned kUnsupportedCodePage = 20936;

inline unsigned pickCodePage(FuzzedDataProvider& in) {
  const EncodingList rows = encodings();
  return rows.first[in.ConsumeIntegralInRange<size_t>(0, rows.count - 1)].number;
}

// A code page of the registry whose text is a zero-ended string of bytes (all but UTF-16 and
// UTF-32): what the Windows-style services and the commands' GB side take. HZ is left out: its
// shift sequences give a byte (a zero byte too) a meaning that depends on the text before it,
// which the properties checked with these pages do not allow for.
inline unsigned pickByteStringCodePage(FuzzedDataProvider& in) {
  unsigned number = pickCodePage(in);  // row 0 once the input runs out
  while (!isByteString(findEncoding(number)->scheme) || number == kCodePageHz) {
    number = pickCodePage(in);
  }
  return number;
}

// Exactly n elements on the heap, nothing more: any access past the end is an ASan report.
template <typename T>
class ExactArray {
 public:
  explicit ExactArray(size_t n) : data_(new T[n]), size_(n) {}
  ExactArray(const T* src, size_t n) : ExactArray(n) {
    for (size_t i = 0; i < n; ++i) data_[i] = src[i];
  }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_[i]; }

 private:
  std::unique_ptr<T[]> data_;
  size_t size_;
};

// An exact-size copy of s, with a zero terminator appended when `terminate` is set (for the
// services' length -1, which reads up to and including the first zero).
template <typename Char>
ExactArray<Char> exactCopy(const std::basic_string<Char>& s, bool terminate = false) {
  ExactArray<Char> out(s.size() + (terminate ? 1 : 0));
  for (size_t i = 0; i < s.size(); ++i) out[i] = s[i];
  if (terminate) out[s.size()] = 0;
  return out;
}

// An output buffer of exactly `capacity` elements, filled with a varying canary before the call,
// so that afterwards writesBeyond(count) finds any element changed past the count a call returned.
template <typename T>
class GuardedOutput {
 public:
  explicit GuardedOutput(size_t capacity) : buffer_(capacity) {
    for (size_t i = 0; i < capacity; ++i) buffer_[i] = canary(i);
  }
  T* data() { return buffer_.data(); }
  size_t capacity() const { return buffer_.size(); }
  // On finding one, adds to the failure context where it is.
  bool writesBeyond(size_t count) const {
    for (size_t i = count; i < buffer_.size(); ++i) {
      if (buffer_.data()[i] != canary(i)) {
        char* note = contextNote();
        const size_t used = std::strlen(note);
        std::snprintf(note + used, kNoteSize - used, "; element %zu of %zu changed, count %zu", i,
                      buffer_.size(), count);
        return true;
      }
    }
    return false;
  }
  std::basic_string<T> prefix(size_t count) const {
    return std::basic_string<T>(buffer_.data(), count);
  }

 private:
  // Varies with the position so that a stray copy of a neighbouring element is caught too.
  static T canary(size_t i) { return static_cast<T>(0xA5C3u ^ (i * 0x9E37u)); }

  ExactArray<T> buffer_;
};

// Padding for the text of a fuzz input: a run of ASCII in front of it moves the fuzzed characters
// across the edges of internal buffers and chunked loops (2046 to 4096 elements) without the
// fuzzer having to grow inputs that long. Zero for half the inputs, so short ones stay fast.
inline size_t consumePadding(FuzzedDataProvider& in) {
  return in.ConsumeBool() ? in.ConsumeIntegralInRange<size_t>(0, 4200) : 0;
}

// The rest of the fuzzer's data as code-page bytes behind `padding` ASCII letters.
inline std::string remainingBytes(FuzzedDataProvider& in, size_t padding) {
  return std::string(padding, 'a') + in.ConsumeRemainingBytesAsString();
}

// UTF-16 units from byte pairs (low byte first); an odd last byte is dropped.
inline std::u16string unitsFromBytes(const std::string& bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return units;
}

// The rest of the fuzzer's data as UTF-16 units behind `padding` ASCII letters.
inline std::u16string remainingUnits(FuzzedDataProvider& in, size_t padding) {
  return std::u16string(padding, u'a') + unitsFromBytes(in.ConsumeRemainingBytesAsString());
}

// Where a streaming caller splits its input: drawn before the text is known, applied to its
// length afterwards. Short chunks are likely, so splits fall inside characters often.
class ChunkPlan {
 public:
  ChunkPlan(FuzzedDataProvider& in, size_t maxChunks) {
    const size_t count = in.ConsumeIntegralInRange<size_t>(1, maxChunks);
    for (size_t k = 1; k < count; ++k) raw_.push_back(in.ConsumeIntegral<uint16_t>());
  }

  // Chunk lengths adding up to n; the last chunk takes the rest. Empty chunks are kept: they
  // must change nothing either.
  std::vector<size_t> split(size_t n) const {
    std::vector<size_t> chunks;
    size_t left = n;
    for (uint16_t r : raw_) {
      // Mostly 0-15 elements, sometimes anything up to what is left.
      const size_t length = (r & 0x8000) ? r % (left + 1) : std::min<size_t>(r & 0xF, left);
      chunks.push_back(length);
      left -= length;
    }
    chunks.push_back(left);
    return chunks;
  }

 private:
  std::vector<uint16_t> raw_;
};

}  // namespace hanverto::fuzz
