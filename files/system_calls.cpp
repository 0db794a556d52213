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
  // Never destroyed: a run on another thread may still call it while the program exits (the
  // window ends by exit() when it loses its display, and its cleanup runs then).
  static SystemCalls* const calls = new SystemCalls;
  return *calls;
}

}  // namespace hanverto::files
