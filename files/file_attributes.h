#pragma once
// The extended attributes of a file that is replaced, carried over to its replacement as
// `cp -a` carries them: its access control list (system.posix_acl_access), its user.* attributes
// and whatever else the caller may set. An attribute the new file cannot take is left out,
// except that rights are never widened: when an access control list cannot be carried over,
// the group bits of the mode, which stand for the list's mask, are cut to what the owning group
// itself had, so a group or user the list named loses access instead of the group gaining it.
// When the attributes cannot be read at all, the group bits are cut to the rights of all users,
// as they are when the group cannot be kept.

#include <sys/types.h>

namespace hanverto::files {

// Copies the attributes of `from` (any descriptor, O_PATH included, of a regular file) to the
// open file `to`, and narrows `mode` as above. Call it after the owner of `to` is set and before
// its mode is: setting the mode then sets the list's mask to the mode's group bits, as the old
// file's were.
void copyExtendedAttributes(int from, int to, mode_t& mode);

// The rights of the owning group in an access control list in its extended-attribute form
// (bits in the place of the mode's group bits, masked by the list's mask), or -1 when `value`
// is no such list.
int owningGroupRights(const char* value, size_t size);

}  // namespace hanverto::files
