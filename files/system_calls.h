#pragma once
// The system calls that decide whether a replaced file survives a crash, behind an interface a
// test can observe: the data must reach the disk before the rename, and the rename before the
// run reports success. The program uses realSystemCalls(); tests record or fail the calls.

namespace hanverto::files {

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  // As the system calls of the same names: 0 or -1 with errno set.
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int renameat(int oldFolder, const char* oldName, int newFolder, const char* newName);
  virtual int syncfs(int fd);
  virtual int linkat(int oldFolder, const char* oldName, int newFolder, const char* newName,
                     int flags);
};

// The system itself.
SystemCalls& realSystemCalls();

}  // namespace hanverto::files
