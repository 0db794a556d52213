// Detection of hanverto.h: conversion/detection.h behind a plain struct.

#include <algorithm>
#include <string_view>

#include "conversion/detection.h"
#include "library/job.h"

using namespace hanverto;

namespace {

// Translating case by case lets the two enums be numbered differently. Empty leaves the switch and
// shares the last return with any value not listed.
int kindOf(Detection::Kind kind) {
  switch (kind) {
    case Detection::Kind::Encoding:
      return HANVERTO_DETECTED_ENCODING;
    case Detection::Kind::Ascii:
      return HANVERTO_DETECTED_ASCII;
    case Detection::Kind::Unsure:
      return HANVERTO_DETECTED_UNSURE;
    case Detection::Kind::Binary:
      return HANVERTO_DETECTED_BINARY;
    case Detection::Kind::Empty:
      break;
  }
  return HANVERTO_DETECTED_EMPTY;
}

int scriptOf(DetectedScript script) {
  switch (script) {
    case DetectedScript::Simplified:
      return HANVERTO_SCRIPT_SIMPLIFIED;
    case DetectedScript::Traditional:
      return HANVERTO_SCRIPT_TRADITIONAL;
    case DetectedScript::Mixed:
      return HANVERTO_SCRIPT_MIXED;
    case DetectedScript::None:
      break;
  }
  return HANVERTO_SCRIPT_NONE;
}

}  // namespace

extern "C" {

HANVERTO_API int hanverto_detect(const void* data, size_t length, int whole_text,
                                 hanverto_detection* detection) {
  // Unlike the result of a conversion, the detection may not be null. On this error the caller's
  // struct is left as it was.
  if (detection == nullptr || (data == nullptr && length != 0))
    return HANVERTO_ERROR_INVALID_ARGUMENT;
  *detection = hanverto_detection{};
  return library::guarded([&]() -> int {
    // Detection finishes before the first field is written, so if it throws, the struct still
    // holds only the zeros set above.
    const Detection d =
        detectEncoding(std::string_view(static_cast<const char*>(data), length), whole_text != 0);
    detection->kind = kindOf(d.kind);
    detection->encoding = library::handleOf(d.encoding);
    detection->confidence = d.confidence;
    detection->script = scriptOf(d.script);
    detection->byte_order_mark = d.byteOrderMark ? 1 : 0;
    detection->characters = d.characters;
    // This is the number found, which may exceed the array. With HANVERTO_MAX_CANDIDATES + 2
    // found, the last two are counted but not stored, so readers must limit their loop as detect()
    // in hanverto.hpp does.
    detection->candidate_count = d.candidates.size();
    const size_t shown = std::min<size_t>(d.candidates.size(), HANVERTO_MAX_CANDIDATES);
    for (size_t i = 0; i < shown; ++i) {
      detection->candidates[i].encoding = library::handleOf(d.candidates[i]);
      // The shares may be fewer than the candidates; one without a share scores 0.
      detection->candidates[i].score = i < d.candidateShares.size() ? d.candidateShares[i] : 0;
    }
    return HANVERTO_OK;
  });
}

}  // extern "C"
