#include "cli/failures.h"

#include <cstring>

namespace hanverto::cli {

std::string systemFailureText(const std::string& name, int error) {
  return name + ": " + std::strerror(error);
}

}  // namespace hanverto::cli
