/*
 * Words a failure from the error number passed in, not the current errno.
 */
#include "files/failures.h"

#include <cstring>

namespace hanverto::files {

std::string systemFailureText(const std::string& name, int error) {
  return name + ": " + std::strerror(error);
}

}  // namespace hanverto::files
