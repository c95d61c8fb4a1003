#pragma once
// The user's well-known folders and the local drives, used as roots of the PC searches and by the file dialog.
#include <string>
#include <vector>

namespace qst::plat {

enum class KnownFolder { Desktop, Downloads, Documents, Videos };

// The folder's absolute path, or "" when it cannot be found.
std::string KnownFolderPath(KnownFolder folder);

// The user's home folder ("" when unknown).
std::string HomeFolder();

// Tests only: when set, FixedDriveRoots gives these folders instead, separated by ':' (empty: no drives at all),
// since a test must never walk the machine's own disks.
inline constexpr const char* kFixedDrivesVariable = "QST_TEST_FIXED_DRIVES";

// Mount points of local block-device file systems (the stand-in for fixed drives), read from /proc/self/mounts.
// The root folder stands in when none is found (as in a container whose root is an overlay).
std::vector<std::string> FixedDriveRoots();

// Every mount point of /proc/self/mounts, each once: where another file system begins, which a walk of one drive
// does not enter (on Windows each drive is a root of its own).
std::vector<std::string> MountPoints();

// The value of `key` in the text of a user-dirs.dirs file: lines of KEY="value" in shell quoting, where the value is
// "$HOME" (replaced by `home`) followed by a path, or an absolute path; a later line overrides an earlier one, and
// trailing '/' are dropped. "" when the key is absent or its value has another form.
std::string UserDirsValue(const std::string& file, const std::string& key, const std::string& home);

// The mount points of a mount table in the form of /proc/self/mounts that FixedDriveRoots keeps, in table order,
// each once.
std::vector<std::string> ParseMountTable(const std::string& table);
// Every absolute mount point of such a table, in table order, each once.
std::vector<std::string> ParseMountPoints(const std::string& table);

}  // namespace qst::plat
