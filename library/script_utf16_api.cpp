// Simplified/Traditional of UTF-16 text in the machine's byte order, counted in units: the
// mapping and the wording of conversion/ on the units themselves, in the order the streaming
// converter applies them (cli/script_text_converter.cpp).

#include <cstring>
#include <string>

#include "conversion/script_mapping_unicode.h"
#include "conversion/wording.h"
#include "library/job.h"

using namespace hanverto;
using namespace hanverto::library;

namespace {

struct Utf16Settings {
  ScriptTarget target;
  WordingTable wording;
  size_t growth;
};

// The settings of a UTF-16 script conversion, from the same checks as of any other.
int settingsOf(int target, int region, unsigned flags, Utf16Settings& settings) {
  Job job;
  const int status = makeScriptJob(hanverto_encoding_from_number(kCodePageUtf16Le), target,
                                   region, flags, job);
  if (status != HANVERTO_OK) return status;
  settings.target =
      target == HANVERTO_TO_TRADITIONAL ? ScriptTarget::Traditional : ScriptTarget::Simplified;
  settings.wording = job.request.wording;
  settings.growth = job.growth;
  return HANVERTO_OK;
}

size_t boundOf(const Utf16Settings& settings, size_t length) {
  return settings.growth != 0 && length > SIZE_MAX / settings.growth ? SIZE_MAX
                                                                     : length * settings.growth;
}

}  // namespace

extern "C" {

HANVERTO_API size_t hanverto_script_bound_utf16(int target, int region, unsigned flags,
                                                size_t length) {
  Utf16Settings settings;
  return guarded([&] { return settingsOf(target, region, flags, settings); }) == HANVERTO_OK
             ? boundOf(settings, length)
             : 0;
}

HANVERTO_API int hanverto_script_convert_utf16(int target, int region, unsigned flags,
                                               const uint16_t* src, size_t src_length,
                                               uint16_t* dst, size_t dst_capacity,
                                               hanverto_result* result) {
  const int status = guarded([&]() -> int {
    Utf16Settings settings;
    const int made = settingsOf(target, region, flags, settings);
    if (made != HANVERTO_OK) return made;
    if ((src == nullptr && src_length != 0) || (dst == nullptr && dst_capacity != 0))
      return HANVERTO_ERROR_INVALID_ARGUMENT;
    if (dst_capacity < boundOf(settings, src_length)) return HANVERTO_ERROR_OUTPUT_TOO_SMALL;
    const auto* units = reinterpret_cast<const char16_t*>(src);
    auto* out = reinterpret_cast<char16_t*>(dst);
    size_t written = src_length;
    if (settings.wording == WordingTable::None) {
      if (src_length != 0) mapScriptUtf16(settings.target, units, src_length, out);
    } else {
      // Words are looked for in Traditional text: after the mapping to it, before the one from it.
      std::u16string text;
      if (settings.target == ScriptTarget::Traditional) {
        text.resize(src_length);
        if (src_length != 0) mapScriptUtf16(settings.target, units, src_length, text.data());
        text = convertWording(settings.wording, text);
      } else {
        text = convertWording(settings.wording, std::u16string_view(units, src_length));
        if (!text.empty()) mapScriptUtf16(settings.target, text.data(), text.size(), text.data());
      }
      if (text.size() > dst_capacity) return HANVERTO_ERROR_OUTPUT_TOO_SMALL;
      if (!text.empty()) std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
      written = text.size();
    }
    fillResult(result, src_length, written, Losses{});
    return HANVERTO_OK;
  });
  if (status != HANVERTO_OK) fillResult(result, 0, 0, Losses{});
  return status;
}

}  // extern "C"
