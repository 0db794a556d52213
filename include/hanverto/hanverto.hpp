// hanverto.hpp -- the C++ face of libhanverto: header-only, over hanverto.h, with no ABI of its
// own (every call is an inline function that calls the C interface).
//
//   auto gbk = hanverto::Encoding::find("gbk");
//   auto utf8 = hanverto::Encoding::find("utf-8");
//   hanverto::Converted<std::string> r = hanverto::convert(*gbk, *utf8, bytes);
//   if (r) use(r.text); else report(r.outcome.message(), r.outcome.firstLoss);
//
// Results are values: a Converted holds the text and an Outcome (the status and the counts of
// hanverto_result); nothing here throws but std::bad_alloc from the strings. Handles are RAII:
// a Stream frees its hanverto_stream, and may be moved, not copied. The threading rules are the C
// interface's: a Stream belongs to one thread at a time; everything else may be used from any.
// C++17.

#ifndef HANVERTO_HPP
#define HANVERTO_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hanverto/hanverto.h"

namespace hanverto {
// The version of this interface in the names of its symbols, so that nothing of it can meet a
// name of the library's own.
inline namespace v1 {

inline unsigned versionNumber() { return hanverto_version_number(); }
inline const char* versionString() { return hanverto_version_string(); }

enum class Status : int {
  Ok = HANVERTO_OK,
  InvalidArgument = HANVERTO_ERROR_INVALID_ARGUMENT,
  OutputTooSmall = HANVERTO_ERROR_OUTPUT_TOO_SMALL,
  InvalidInput = HANVERTO_ERROR_INVALID_INPUT,
  Unmappable = HANVERTO_ERROR_UNMAPPABLE,
  Unsupported = HANVERTO_ERROR_UNSUPPORTED,
  OutOfMemory = HANVERTO_ERROR_OUT_OF_MEMORY,
  StreamStopped = HANVERTO_ERROR_STREAM_STOPPED,
};

inline const char* message(Status status) {
  return hanverto_status_message(static_cast<int>(status));
}

// What a call did: its status and hanverto_result's counts.
struct Outcome {
  Status status = Status::Ok;
  size_t read = 0;
  size_t written = 0;
  size_t lost = 0;
  size_t invalid = 0;
  size_t unmappable = 0;
  size_t firstLoss = HANVERTO_NO_LOSS;
  size_t firstLossLength = 0;

  bool ok() const { return status == Status::Ok; }
  const char* message() const { return hanverto::message(status); }

  static Outcome of(int status, const hanverto_result& r) {
    return {static_cast<Status>(status), r.read,       r.written,    r.lost,
            r.invalid,                   r.unmappable, r.first_loss, r.first_loss_length};
  }
};

// A converted text and how it went; true when the status is Ok.
template <typename Text>
struct Converted {
  Text text;
  Outcome outcome;
  explicit operator bool() const { return outcome.ok(); }
};

// An encoding of the registry; cheap to copy, compared by identity.
class Encoding {
 public:
  // By any of its names, its number alone or after "cp" or "windows-" (case-insensitive).
  static std::optional<Encoding> find(std::string_view name) {
    return wrap(hanverto_encoding_find(name.data(), name.size()));
  }
  static std::optional<Encoding> fromNumber(unsigned number) {
    return wrap(hanverto_encoding_from_number(number));
  }
  // Every encoding, in order of number.
  static std::vector<Encoding> all() {
    std::vector<Encoding> list;
    const size_t count = hanverto_encoding_count();
    list.reserve(count);
    for (size_t i = 0; i < count; ++i) list.push_back(Encoding(hanverto_encoding_at(i)));
    return list;
  }

  std::string_view name() const { return hanverto_encoding_name(handle_); }
  std::string_view aliases() const { return hanverto_encoding_aliases(handle_); }
  unsigned number() const { return hanverto_encoding_number(handle_); }
  unsigned maxBytesPerChar() const { return hanverto_encoding_max_bytes_per_char(handle_); }
  bool holdsBothScripts() const { return hanverto_encoding_holds_both_scripts(handle_) != 0; }
  const hanverto_encoding* handle() const { return handle_; }

  friend bool operator==(Encoding a, Encoding b) { return a.handle_ == b.handle_; }
  friend bool operator!=(Encoding a, Encoding b) { return a.handle_ != b.handle_; }

 private:
  explicit Encoding(const hanverto_encoding* handle) : handle_(handle) {}
  static std::optional<Encoding> wrap(const hanverto_encoding* handle) {
    if (handle == nullptr) return std::nullopt;
    return Encoding(handle);
  }
  const hanverto_encoding* handle_;
};

// What becomes of a character that cannot be converted (hanverto.h, HANVERTO_REPLACE ...).
enum class Loss : unsigned {
  Replace = HANVERTO_REPLACE,
  Strict = HANVERTO_STRICT,
  LeaveOut = HANVERTO_LEAVE_OUT,
};

struct ConvertOptions {
  Loss loss = Loss::Replace;
  bool byteOrderMark = true;  // "UTF-16" as target starts with FF FE

  unsigned flags() const {
    return static_cast<unsigned>(loss) | (byteOrderMark ? 0u : HANVERTO_NO_BYTE_ORDER_MARK);
  }
};

enum class ScriptTarget { Simplified = HANVERTO_TO_SIMPLIFIED, Traditional = HANVERTO_TO_TRADITIONAL };
enum class Region { Taiwan = HANVERTO_REGION_TAIWAN, HongKong = HANVERTO_REGION_HONG_KONG };

struct ScriptOptions {
  Region region = Region::Taiwan;
  bool phrases = false;
  bool strict = false;

  unsigned flags() const {
    return (strict ? HANVERTO_STRICT : 0u) | (phrases ? HANVERTO_PHRASES : 0u);
  }
};

enum class Command {
  Gb2Utf8 = HANVERTO_GB2UTF8,
  Utf82Gb = HANVERTO_UTF82GB,
  Gb2Big5 = HANVERTO_GB2BIG5,
  Big52Gb = HANVERTO_BIG52GB,
  Chs2Cht = HANVERTO_CHS2CHT,
  Cht2Chs = HANVERTO_CHT2CHS,
};

inline const char* commandName(Command command) {
  return hanverto_command_name(static_cast<int>(command));
}
inline const char* commandCaption(Command command) {
  return hanverto_command_caption(static_cast<int>(command));
}

namespace detail {

// Runs a whole-buffer call into a string sized by its bound, then cut to what it wrote.
template <typename Text, typename Call>
Converted<Text> intoString(size_t bound, Call call) {
  Converted<Text> c;
  hanverto_result r{};
  c.text.resize(bound);
  const int status = call(c.text.data(), c.text.size(), &r);
  c.text.resize(status == HANVERTO_OK ? r.written : 0);
  c.outcome = Outcome::of(status, r);
  return c;
}

}  // namespace detail

// Text from one encoding to another, whole (hanverto_convert).
inline Converted<std::string> convert(Encoding from, Encoding to, std::string_view text,
                                      ConvertOptions options = {}) {
  return detail::intoString<std::string>(
      hanverto_convert_bound(from.handle(), to.handle(), text.size()),
      [&](char* dst, size_t room, hanverto_result* r) {
        return hanverto_convert(from.handle(), to.handle(), options.flags(), text.data(),
                                text.size(), dst, room, r);
      });
}

// Simplified/Traditional of text in `encoding` (hanverto_script_convert).
inline Converted<std::string> convertScript(Encoding encoding, ScriptTarget target,
                                            std::string_view text, ScriptOptions options = {}) {
  const int t = static_cast<int>(target);
  const int region = static_cast<int>(options.region);
  return detail::intoString<std::string>(
      hanverto_script_bound(encoding.handle(), t, region, options.flags(), text.size()),
      [&](char* dst, size_t room, hanverto_result* r) {
        return hanverto_script_convert(encoding.handle(), t, region, options.flags(),
                                       text.data(), text.size(), dst, room, r);
      });
}

// The same of UTF-16 text (hanverto_script_convert_utf16).
inline Converted<std::u16string> convertScript(ScriptTarget target, std::u16string_view text,
                                               ScriptOptions options = {}) {
  const int t = static_cast<int>(target);
  const int region = static_cast<int>(options.region);
  return detail::intoString<std::u16string>(
      hanverto_script_bound_utf16(t, region, options.flags(), text.size()),
      [&](char16_t* dst, size_t room, hanverto_result* r) {
        return hanverto_script_convert_utf16(
            t, region, options.flags(), reinterpret_cast<const uint16_t*>(text.data()),
            text.size(), reinterpret_cast<uint16_t*>(dst), room, r);
      });
}

// One of the window's six commands (hanverto_command_convert); `gb` is the GB side of gb2utf8
// and utf82gb (none: GBK).
inline Converted<std::string> runCommand(Command command, std::string_view text,
                                         std::optional<Encoding> gb = std::nullopt,
                                         Loss loss = Loss::Replace) {
  const hanverto_encoding* side = gb ? gb->handle() : nullptr;
  const int c = static_cast<int>(command);
  return detail::intoString<std::string>(
      hanverto_command_bound(c, side, text.size()),
      [&](char* dst, size_t room, hanverto_result* r) {
        return hanverto_command_convert(c, side, static_cast<unsigned>(loss), text.data(),
                                        text.size(), dst, room, r);
      });
}

// A text fed in pieces (hanverto_stream): what feed() and finish() append, together, is the
// whole-buffer conversion of the pieces together. Made by the factories below; a Stream whose
// creation failed is false and says why in status().
class Stream {
 public:
  static Stream converting(Encoding from, Encoding to, ConvertOptions options = {}) {
    hanverto_stream* s = nullptr;
    const int status =
        hanverto_stream_create_convert(from.handle(), to.handle(), options.flags(), &s);
    return Stream(s, status);
  }
  static Stream mappingScript(Encoding encoding, ScriptTarget target, ScriptOptions options = {}) {
    hanverto_stream* s = nullptr;
    const int status =
        hanverto_stream_create_script(encoding.handle(), static_cast<int>(target),
                                      static_cast<int>(options.region), options.flags(), &s);
    return Stream(s, status);
  }
  static Stream running(Command command, std::optional<Encoding> gb = std::nullopt,
                        Loss loss = Loss::Replace) {
    hanverto_stream* s = nullptr;
    const int status = hanverto_stream_create_command(
        static_cast<int>(command), gb ? gb->handle() : nullptr, static_cast<unsigned>(loss), &s);
    return Stream(s, status);
  }

  explicit operator bool() const { return stream_ != nullptr; }
  Status status() const { return status_; }
  hanverto_stream* handle() const { return stream_.get(); }

  // Converts the next piece and appends what can be decided to out. The outcome's counts are
  // the text's so far.
  Outcome feed(std::string_view piece, std::string& out) {
    hanverto_in_buffer in{piece.data(), piece.size(), 0};
    return run(out, hanverto_stream_bound(stream_.get(), piece.size()),
               [&](hanverto_out_buffer* o, hanverto_result* r) {
                 return hanverto_stream_feed(stream_.get(), &in, o, r);
               });
  }
  // Ends the text, appending the rest; the stream is then ready for another text.
  Outcome finish(std::string& out) {
    return run(out, hanverto_stream_bound(stream_.get(), 0),
               [&](hanverto_out_buffer* o, hanverto_result* r) {
                 return hanverto_stream_finish(stream_.get(), o, r);
               });
  }
  // Forgets the text so far, also after a strict stop.
  void reset() { hanverto_stream_reset(stream_.get()); }

 private:
  struct Free {
    void operator()(hanverto_stream* s) const { hanverto_stream_free(s); }
  };
  Stream(hanverto_stream* stream, int status)
      : stream_(stream), status_(static_cast<Status>(status)) {}

  template <typename Call>
  Outcome run(std::string& out, size_t bound, Call call) {
    if (!stream_) return Outcome{status_};
    const size_t before = out.size();
    out.resize(before + bound);
    hanverto_out_buffer o{out.data() + before, bound, 0};
    hanverto_result r{};
    const int status = call(&o, &r);
    out.resize(before + o.pos);
    return Outcome::of(status, r);
  }

  std::unique_ptr<hanverto_stream, Free> stream_;
  Status status_;
};

enum class Detected {
  Empty = HANVERTO_DETECTED_EMPTY,
  Encoding = HANVERTO_DETECTED_ENCODING,
  Ascii = HANVERTO_DETECTED_ASCII,
  Unsure = HANVERTO_DETECTED_UNSURE,
  Binary = HANVERTO_DETECTED_BINARY,
};
enum class Script {
  None = HANVERTO_SCRIPT_NONE,
  Simplified = HANVERTO_SCRIPT_SIMPLIFIED,
  Traditional = HANVERTO_SCRIPT_TRADITIONAL,
  Mixed = HANVERTO_SCRIPT_MIXED,
};

struct Candidate {
  Encoding encoding;
  int score;  // per cent, against the other candidates
};

struct Detection {
  Detected kind = Detected::Empty;
  std::optional<Encoding> encoding;
  int confidence = 0;
  Script script = Script::None;
  bool byteOrderMark = false;
  size_t characters = 0;
  std::vector<Candidate> candidates;  // at most HANVERTO_MAX_CANDIDATES
  size_t candidatesFound = 0;
};

// The encoding of the first bytes of a text (hanverto_detect).
inline Detection detect(std::string_view bytes, bool wholeText = true) {
  hanverto_detection d{};
  Detection out;
  if (hanverto_detect(bytes.data(), bytes.size(), wholeText ? 1 : 0, &d) != HANVERTO_OK) return out;
  out.kind = static_cast<Detected>(d.kind);
  if (d.encoding != nullptr) out.encoding = Encoding::fromNumber(hanverto_encoding_number(d.encoding));
  out.confidence = d.confidence;
  out.script = static_cast<Script>(d.script);
  out.byteOrderMark = d.byte_order_mark != 0;
  out.characters = d.characters;
  out.candidatesFound = d.candidate_count;
  const size_t shown = d.candidate_count < HANVERTO_MAX_CANDIDATES ? d.candidate_count
                                                                    : HANVERTO_MAX_CANDIDATES;
  for (size_t i = 0; i < shown; ++i) {
    const std::optional<Encoding> e =
        Encoding::fromNumber(hanverto_encoding_number(d.candidates[i].encoding));
    if (e) out.candidates.push_back({*e, d.candidates[i].score});
  }
  return out;
}

}  // namespace v1
}  // namespace hanverto

#endif  // HANVERTO_HPP
