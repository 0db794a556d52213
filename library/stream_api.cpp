// The streams of hanverto.h: a job (job.h) run by the streaming converter, piece by piece, into
// the caller's buffers.

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "library/job.h"

using hanverto::library::Job;
using hanverto::library::Losses;

struct hanverto_stream {
  Job job;
  std::optional<hanverto::cli::StreamConverter> converter;
  // Input the caller gave that the converter has not taken yet (a character cut by the end of a
  // piece, a mark that may go on), text offset `taken` onwards.
  std::string pending;
  // The last bytes the converter took, up to offset `taken`: a loss it reports late (a script
  // mapping holds characters back before transcoding them) is placed in them.
  std::string recent;
  // The first bytes of the text, which choose the byte order of "UTF-16".
  std::string start;
  size_t taken = 0;
  size_t written = 0;
  bool stopped = false;
  Losses losses;
  hanverto::cli::ByteBuffer out;
  // Output beyond the room of a call, written first by the next (never with the room that
  // hanverto_stream_bound() gives).
  hanverto::cli::ByteBuffer carry;

  void restart() {
    converter.emplace(job.request);
    pending.clear();
    recent.clear();
    start.clear();
    taken = written = 0;
    stopped = false;
    losses = Losses{};
    out.clear();
    carry.clear();
  }
};

namespace hanverto::library {
namespace {

// How much of the text the stream keeps behind what the converter took.
constexpr size_t kRecentBytes = 1024;

int create(const Job& job, hanverto_stream** stream) {
  hanverto_stream* s = new (std::nothrow) hanverto_stream;
  if (s == nullptr) return HANVERTO_ERROR_OUT_OF_MEMORY;
  const int status = guarded([&] {
    s->job = job;
    s->restart();
    return HANVERTO_OK;
  });
  if (status != HANVERTO_OK) {
    delete s;
    return status;
  }
  *stream = s;
  return HANVERTO_OK;
}

void fillTotals(const hanverto_stream& s, size_t read, hanverto_result* totals) {
  fillResult(totals, read, s.written, s.losses);
}

// Gives the converter data[0..n), the text from offset s.taken on, and returns HANVERTO_OK with
// its output in s.out, or the status of a stop (the stream is then stopped): a strict stream's
// first loss, or ill-formed UTF-8 that the command refuses.
int run(hanverto_stream& s, const char* data, size_t n, bool last, size_t& used) {
  s.out.clear();
  if (s.start.size() < 2) s.start.append(data, std::min(n, 2 - s.start.size()));
  const bool lostBefore = firstLoss(s.losses) != HANVERTO_NO_LOSS;
  bool refused = false;
  try {
    used = s.converter->convert(data, n, last, s.out);
    s.losses.invalid = s.converter->invalid();
    s.losses.unmappable = s.converter->unmappable();
  } catch (const cli::MalformedInput& malformed) {
    // The text is refused from there on: that is its loss.
    refused = true;
    s.losses = Losses{};
    s.losses.invalid.count = 1;
    s.losses.invalid.firstOffset = malformed.offset;
  }
  if (refused || (!lostBefore && firstLoss(s.losses) != HANVERTO_NO_LOSS)) {
    // Its bytes: in what the converter was given now, or shortly before.
    const size_t at = firstLoss(s.losses);
    std::string text = s.recent;
    text.append(data, n);
    const size_t textStart = s.taken - s.recent.size();
    const size_t from = at >= textStart ? at - textStart : 0;
    // "UTF-16" reads its byte order from the text's start, which these bytes may not hold.
    unsigned encoding = s.converter->sourceCodePage();
    if (encoding == kCodePageUtf16) {
      const bool bigEndian = s.start.size() == 2 && s.start[0] == '\xFE' && s.start[1] == '\xFF';
      encoding = bigEndian ? kCodePageUtf16Be : kCodePageUtf16Le;
    }
    s.losses.firstLength = characterLength(encoding, text.data(), text.size(), from);
  }
  if (refused || (s.job.strict && firstLoss(s.losses) != HANVERTO_NO_LOSS)) {
    s.stopped = true;
    return refused ? HANVERTO_ERROR_INVALID_INPUT : lossStatus(s.losses);
  }
  return HANVERTO_OK;
}

// Writes the carried output and s.out to out, as far as its room goes.
void deliver(hanverto_stream& s, hanverto_out_buffer* out) {
  if (!s.out.empty()) s.carry.append(s.out.data(), s.out.size());
  s.out.clear();
  const size_t room = out->size - out->pos;
  const size_t n = std::min(room, s.carry.size());
  if (n != 0) std::memcpy(static_cast<char*>(out->dst) + out->pos, s.carry.data(), n);
  s.carry.consumeFront(n);
  out->pos += n;
  s.written += n;
}

// Keeps data[0..used) as the recent bytes and data[used..n) as pending.
void advance(hanverto_stream& s, const char* data, size_t n, size_t used) {
  s.recent.append(data, used);
  if (s.recent.size() > kRecentBytes) s.recent.erase(0, s.recent.size() - kRecentBytes);
  s.taken += used;
  s.pending.assign(data + used, n - used);
}

bool outValid(const hanverto_out_buffer* out) {
  return out != nullptr && out->pos <= out->size && (out->dst != nullptr || out->size == 0);
}

}  // namespace
}  // namespace hanverto::library

using namespace hanverto::library;

extern "C" {

HANVERTO_API int hanverto_stream_create_convert(const hanverto_encoding* from,
                                                const hanverto_encoding* to, unsigned flags,
                                                hanverto_stream** stream) {
  if (stream == nullptr) return HANVERTO_ERROR_INVALID_ARGUMENT;
  *stream = nullptr;
  return guarded([&]() -> int {
    Job job;
    const int status = makeConvertJob(from, to, flags, job);
    return status != HANVERTO_OK ? status : create(job, stream);
  });
}

HANVERTO_API int hanverto_stream_create_script(const hanverto_encoding* encoding, int target,
                                               int region, unsigned flags,
                                               hanverto_stream** stream) {
  if (stream == nullptr) return HANVERTO_ERROR_INVALID_ARGUMENT;
  *stream = nullptr;
  return guarded([&]() -> int {
    Job job;
    const int status = makeScriptJob(encoding, target, region, flags, job);
    return status != HANVERTO_OK ? status : create(job, stream);
  });
}

HANVERTO_API int hanverto_stream_create_command(int command, const hanverto_encoding* gb,
                                                unsigned flags, hanverto_stream** stream) {
  if (stream == nullptr) return HANVERTO_ERROR_INVALID_ARGUMENT;
  *stream = nullptr;
  return guarded([&]() -> int {
    Job job;
    const int status = makeCommandJob(command, gb, flags, job);
    return status != HANVERTO_OK ? status : create(job, stream);
  });
}

HANVERTO_API void hanverto_stream_free(hanverto_stream* stream) { delete stream; }

HANVERTO_API size_t hanverto_stream_bound(const hanverto_stream* stream, size_t length) {
  if (stream == nullptr) return 0;
  size_t held = stream->pending.size() + stream->job.heldSlack + stream->carry.size();
  if (length > SIZE_MAX - held) return SIZE_MAX;
  return wholeBound(stream->job, length + held);
}

HANVERTO_API int hanverto_stream_feed(hanverto_stream* stream, hanverto_in_buffer* in,
                                      hanverto_out_buffer* out, hanverto_result* totals) {
  if (stream == nullptr || in == nullptr || in->pos > in->size ||
      (in->src == nullptr && in->size != 0) || !outValid(out))
    return HANVERTO_ERROR_INVALID_ARGUMENT;
  hanverto_stream& s = *stream;
  if (s.stopped) return HANVERTO_ERROR_STREAM_STOPPED;
  const size_t length = in->size - in->pos;
  if (out->size - out->pos < hanverto_stream_bound(stream, length))
    return HANVERTO_ERROR_OUTPUT_TOO_SMALL;
  return guarded([&]() -> int {
    const char* chunk = static_cast<const char*>(in->src) + in->pos;
    // The pending bytes go in front of the piece; without them the piece is read where it is.
    std::string joined;
    const char* data = chunk;
    size_t n = length;
    if (!s.pending.empty()) {
      joined = s.pending;
      joined.append(chunk, length);
      data = joined.data();
      n = joined.size();
    }
    size_t used = 0;
    const int status = run(s, data, n, false, used);
    if (status != HANVERTO_OK) {
      fillTotals(s, firstLoss(s.losses), totals);
      return status;
    }
    advance(s, data, n, used);
    deliver(s, out);
    in->pos = in->size;
    fillTotals(s, s.taken + s.pending.size(), totals);
    return HANVERTO_OK;
  });
}

HANVERTO_API int hanverto_stream_finish(hanverto_stream* stream, hanverto_out_buffer* out,
                                        hanverto_result* totals) {
  if (stream == nullptr || !outValid(out)) return HANVERTO_ERROR_INVALID_ARGUMENT;
  hanverto_stream& s = *stream;
  if (s.stopped) return HANVERTO_ERROR_STREAM_STOPPED;
  if (out->size - out->pos < hanverto_stream_bound(stream, 0))
    return HANVERTO_ERROR_OUTPUT_TOO_SMALL;
  return guarded([&]() -> int {
    const std::string data = s.pending;
    size_t used = 0;
    const int status = run(s, data.data(), data.size(), true, used);
    if (status != HANVERTO_OK) {
      fillTotals(s, firstLoss(s.losses), totals);
      return status;
    }
    advance(s, data.data(), data.size(), used);
    deliver(s, out);
    fillTotals(s, s.taken, totals);
    if (s.carry.empty()) s.restart();
    return HANVERTO_OK;
  });
}

HANVERTO_API void hanverto_stream_reset(hanverto_stream* stream) {
  if (stream == nullptr) return;
  guarded([&] {
    stream->restart();
    return HANVERTO_OK;
  });
}

}  // extern "C"
