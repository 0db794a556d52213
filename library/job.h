#pragma once
// One conversion as the C interface asks for it (a transcoding, a change of script, a command),
// made from the interface's arguments once and then run whole or as a stream. Every function of
// hanverto.h that converts goes through here, so the checks, the bounds and the results are the
// same for all of them.

#include <cstddef>
#include <cstdint>

#include "cli/loss_tally.h"
#include "cli/stream_converter.h"
#include "conversion/encodings.h"
#include "hanverto/hanverto.h"

namespace hanverto::library {

// The registry row behind an interface handle, or nullptr for NULL and for a pointer that is not
// one of the registry's rows.
const Encoding* encodingOf(const hanverto_encoding* handle);
inline const hanverto_encoding* handleOf(const Encoding* encoding) {
  return reinterpret_cast<const hanverto_encoding*>(encoding);
}

struct Job {
  cli::ConversionRequest request;
  bool strict = false;
  // Internal hold-back of the stream beyond a cut character: the look-ahead of a script mapping
  // and of regional wording, in input bytes (0 for a transcoding, whose converter hands back
  // what it cannot convert yet).
  size_t heldSlack = 0;
  // Output units of wording per input unit at most (1 without wording).
  size_t growth = 1;
  // The encodings of the conversion step, as its converter has them (0 for a script mapping of
  // GB text, which has none).
  unsigned source = 0;
  unsigned target = 0;
};

// Makes the job of hanverto_convert, hanverto_script_convert or hanverto_command_convert (and of
// their streams) from the interface's arguments; returns HANVERTO_OK or why not.
int makeConvertJob(const hanverto_encoding* from, const hanverto_encoding* to, unsigned flags,
                   Job& job);
int makeScriptJob(const hanverto_encoding* encoding, int target, int region, unsigned flags,
                  Job& job);
int makeCommandJob(int command, const hanverto_encoding* gb, unsigned flags, Job& job);

// The output room that suffices for `length` input bytes converted whole (SIZE_MAX on overflow).
size_t wholeBound(const Job& job, size_t length);

// Converts src[0..n) whole into dst (room: wholeBound(job, n), checked by the caller).
int convertWhole(const Job& job, const char* src, size_t n, char* dst, hanverto_result* result);

// The result of a text's losses so far, `read` and `written` given.
struct Losses {
  cli::LossTally invalid;
  cli::LossTally unmappable;
  size_t firstLength = 0;  // input bytes of the first loss
};
void fillResult(hanverto_result* result, size_t read, size_t written, const Losses& losses);
// HANVERTO_ERROR_INVALID_INPUT or _UNMAPPABLE, by the kind of the first loss.
int lossStatus(const Losses& losses);
// The earlier of the two first losses (HANVERTO_NO_LOSS when none).
size_t firstLoss(const Losses& losses);

// The length in bytes of the character (or piece of invalid input) that starts text[at] of a text
// in `encoding` whose first bytes are text[0..] (they choose the byte order of "UTF-16"):
// at least 1 while at < n.
size_t characterLength(unsigned encoding, const char* text, size_t n, size_t at);

// Runs f() and turns the exceptions the conversions throw into status codes.
template <typename F>
int guarded(F&& f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return HANVERTO_ERROR_OUT_OF_MEMORY;
  } catch (...) {
    return HANVERTO_ERROR_INVALID_ARGUMENT;
  }
}

}  // namespace hanverto::library
