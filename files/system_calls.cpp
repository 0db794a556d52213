#include "files/system_calls.h"

#include <stdio.h>
#include <unistd.h>

namespace hanverto::files {

int SystemCalls::fsync(int fd) { return ::fsync(fd); }

int SystemCalls::close(int fd) { return ::close(fd); }

int SystemCalls::renameat(int oldFolder, const char* oldName, int newFolder, const char* newName) {
  return ::renameat(oldFolder, oldName, newFolder, newName);
}

int SystemCalls::syncfs(int fd) { return ::syncfs(fd); }

int SystemCalls::linkat(int oldFolder, const char* oldName, int newFolder, const char* newName,
                        int flags) {
  return ::linkat(oldFolder, oldName, newFolder, newName, flags);
}

SystemCalls& realSystemCalls() {
  static SystemCalls calls;
  return calls;
}

}  // namespace hanverto::files
