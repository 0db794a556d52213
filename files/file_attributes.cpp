#include "files/file_attributes.h"

#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace hanverto::files {
namespace {

constexpr char kAccessList[] = "system.posix_acl_access";

// The file behind a descriptor as a path the xattr calls follow: it works for O_PATH
// descriptors too, which the f*xattr calls refuse.
std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A value read whole, or nothing; retried when it grows between the two calls.
bool readValue(const std::string& path, const char* name, std::vector<char>& value) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = getxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<size_t>(size));
    const ssize_t got = getxattr(path.c_str(), name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

bool readNames(const std::string& path, std::vector<char>& names) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = listxattr(path.c_str(), nullptr, 0);
    if (size < 0) return false;
    names.resize(static_cast<size_t>(size));
    const ssize_t got = listxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

unsigned little16(const unsigned char* p) { return p[0] | p[1] << 8; }
unsigned long little32(const unsigned char* p) {
  return p[0] | p[1] << 8 | static_cast<unsigned long>(p[2]) << 16 |
         static_cast<unsigned long>(p[3]) << 24;
}

}  // namespace

int owningGroupRights(const char* value, size_t size) {
  const size_t header = sizeof(posix_acl_xattr_header);
  const size_t entry = sizeof(posix_acl_xattr_entry);
  if (size < header || (size - header) % entry != 0) return -1;
  const auto* bytes = reinterpret_cast<const unsigned char*>(value);
  if (little32(bytes) != POSIX_ACL_XATTR_VERSION) return -1;
  int group = -1;
  int mask = 7;
  for (size_t at = header; at < size; at += entry) {
    const unsigned tag = little16(bytes + at);
    const int perm = static_cast<int>(little16(bytes + at + 2) & 7);
    if (tag == ACL_GROUP_OBJ) group = perm;
    if (tag == ACL_MASK) mask = perm;
  }
  return group < 0 ? -1 : (group & mask) << 3;
}

void copyExtendedAttributes(int from, int to, mode_t& mode) {
  const std::string path = procPath(from);
  std::vector<char> names;
  if (!readNames(path, names)) {
    // A file system without attributes has no access control list either. Attributes that could
    // not be read may hide one, whose mask the group bits would then widen: they are cut to the
    // rights of all users.
    if (errno != ENOTSUP && errno != ENODATA) mode &= ~(S_IRWXG & ~((mode & S_IRWXO) << 3));
    return;
  }
  std::vector<char> value;
  for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    if (!readValue(path, name, value)) continue;
    const bool set = fsetxattr(to, name, value.data(), value.size(), 0) == 0;
    if (!set && std::strcmp(name, kAccessList) == 0) {
      // Without the list the group bits would be the owning group's own rights: keep only those
      // the owning group had through the list.
      const int rights = owningGroupRights(value.data(), value.size());
      mode &= ~S_IRWXG | (rights < 0 ? 0 : static_cast<mode_t>(rights));
    }
  }
}

}  // namespace hanverto::files
