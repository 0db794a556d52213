// The encodings of hanverto.h: the registry (conversion/encodings.h), by index, name and number.

#include <string_view>

#include "cli/script_text_converter.h"
#include "conversion/codepage_names.h"
#include "library/job.h"

using namespace hanverto;
using hanverto::library::encodingOf;
using hanverto::library::handleOf;

extern "C" {

HANVERTO_API size_t hanverto_encoding_count(void) { return encodings().count; }

HANVERTO_API const hanverto_encoding* hanverto_encoding_at(size_t index) {
  const EncodingList list = encodings();
  // Valid indexes run from 0 to count - 1. The handle is the address of the registry's own entry,
  // so handles can be compared as pointers and the caller frees nothing.
  return index < list.count ? handleOf(list.first + index) : nullptr;
}

HANVERTO_API const hanverto_encoding* hanverto_encoding_find(const char* name, size_t length) {
  // A default std::string_view has a null data pointer, so this also answers Encoding::find with
  // an empty view of that kind.
  if (name == nullptr) return nullptr;
  try {
    // The name becomes a number first and the registry is searched by that, so names with the same
    // number lead to the same entry.
    const std::optional<unsigned> number = parseCodePageName(std::string_view(name, length));
    return number ? handleOf(findEncoding(*number)) : nullptr;
  } catch (...) {  // out of memory for the folded name
    return nullptr;
  }
}

HANVERTO_API const hanverto_encoding* hanverto_encoding_from_number(unsigned number) {
  return handleOf(findEncoding(number));
}

HANVERTO_API const char* hanverto_encoding_name(const hanverto_encoding* encoding) {
  // encodingOf gives null for a pointer outside the registry's array, null included, so this
  // getter and those below answer null or 0 instead of reading through it.
  const Encoding* e = encodingOf(encoding);
  return e ? e->name : nullptr;
}

HANVERTO_API const char* hanverto_encoding_aliases(const hanverto_encoding* encoding) {
  const Encoding* e = encodingOf(encoding);
  return e ? e->aliases : nullptr;
}

HANVERTO_API unsigned hanverto_encoding_number(const hanverto_encoding* encoding) {
  const Encoding* e = encodingOf(encoding);
  return e ? e->number : 0;
}

HANVERTO_API unsigned hanverto_encoding_max_bytes_per_char(const hanverto_encoding* encoding) {
  const Encoding* e = encodingOf(encoding);
  return e ? e->maxBytesPerChar : 0;
}

HANVERTO_API int hanverto_encoding_holds_both_scripts(const hanverto_encoding* encoding) {
  const Encoding* e = encodingOf(encoding);
  // GBK is named apart because its script is mapped directly on the bytes. These are the same two
  // cases that makeScriptJob accepts, GBK there only without wording.
  return e != nullptr && (e->number == kCodePageGbk || cli::isScriptTextEncoding(e->number));
}

}  // extern "C"
