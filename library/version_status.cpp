// The version and the status messages of hanverto.h.

#include "hanverto/hanverto.h"

// Answers from compile-time constants and string literals alone, so these calls need no stream,
// job or earlier setup.
static_assert(sizeof(HANVERTO_PROJECT_VERSION) > 0, "the build names the project's version");

extern "C" {

HANVERTO_API unsigned hanverto_version_number(void) { return HANVERTO_VERSION_NUMBER; }

// Compiled into the library, so a caller can compare it with the HANVERTO_VERSION_STRING of the
// header it was built with.
HANVERTO_API const char* hanverto_version_string(void) { return HANVERTO_VERSION_STRING; }

HANVERTO_API const char* hanverto_status_message(int status) {
  switch (status) {
    case HANVERTO_OK:
      return "ok";
    case HANVERTO_ERROR_INVALID_ARGUMENT:
      return "invalid argument";
    case HANVERTO_ERROR_OUTPUT_TOO_SMALL:
      return "output buffer smaller than the bound";
    case HANVERTO_ERROR_INVALID_INPUT:
      return "input that forms no character of the source encoding";
    case HANVERTO_ERROR_UNMAPPABLE:
      return "a character the target encoding lacks";
    case HANVERTO_ERROR_UNSUPPORTED:
      return "not supported for this encoding";
    case HANVERTO_ERROR_OUT_OF_MEMORY:
      return "out of memory";
    case HANVERTO_ERROR_STREAM_STOPPED:
      return "the stream stopped on a loss; reset it first";
    // Any other number ends here, so the result is never NULL and callers can format it with %s
    // unchecked, as raise_status does.
    default:
      return "unknown status";
  }
}

}  // extern "C"
