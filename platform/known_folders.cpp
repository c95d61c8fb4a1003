/*
 * Works out the user's folders and the local drives from text the system keeps. KnownFolderPath
 * takes the home folder from HomeFolder, looks for a configured path in user-dirs.dirs through
 * UserDirsValue, and falls back to an English name under home. FixedDriveRoots and MountPoints
 * both read /proc/self/mounts and share MountEntries, which splits and unescapes the lines; they
 * differ in which entries they keep. The parsers take their text as an argument and open no file
 * themselves.
 */
#include "platform/known_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace qst::plat {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The size test keeps the root folder "/" from becoming empty.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Streams to the end instead of asking for the size first, since files under /proc report a size
// of 0. A file that cannot be opened reads as empty text.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* UserDirsKey(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::Desktop: return "XDG_DESKTOP_DIR";
    case KnownFolder::Downloads: return "XDG_DOWNLOAD_DIR";
    case KnownFolder::Documents: return "XDG_DOCUMENTS_DIR";
    case KnownFolder::Videos: return "XDG_VIDEOS_DIR";
  }
  return "";
}

const char* DefaultName(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::Desktop: return "Desktop";
    case KnownFolder::Downloads: return "Downloads";
    case KnownFolder::Documents: return "Documents";
    case KnownFolder::Videos: return "Videos";
  }
  return "";
}

}  // namespace

std::string UserDirsValue(const std::string& file, const std::string& key, const std::string& home) {
  std::string found;
  std::istringstream lines(file);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] == '#') continue;
    // The '=' right after the key is required, so a longer name that begins with the key does not
    // match; the length test must come before that character is read.
    if (line.compare(at, key.size(), key) != 0 || at + key.size() >= line.size() || line[at + key.size()] != '=') {
      continue;
    }
    std::size_t i = at + key.size() + 1;
    std::string value;
    if (i < line.size() && line[i] == '"') {
      // Inside quotes a backslash makes the next character literal, so \" does not end the value.
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') value += line[i++];
    }
    std::string expanded;
    for (const char* variable : {"$HOME", "${HOME}"}) {
      std::string prefix(variable);
      // The variable must be the whole value or be followed by '/': with home "/home/u",
      // "$HOME/Desk" becomes "/home/u/Desk", while "$HOMEX/Desk" is not expanded.
      if (value.compare(0, prefix.size(), prefix) == 0 &&
          (value.size() == prefix.size() || value[prefix.size()] == '/')) {
        expanded = home.empty() ? std::string() : home + value.substr(prefix.size());
      }
    }
    // A value of neither form leaves expanded empty, so an earlier usable line keeps its result.
    if (expanded.empty() && !value.empty() && value.front() == '/') expanded = value;
    // As in the shell that reads this file, a later line overrides an earlier one.
    if (!expanded.empty()) found = WithoutTrailingSlashes(expanded);
  }
  return found;
}

namespace {

// Undoes the octal escapes (\040 for a space) that the kernel writes into mount table fields.
std::string UnescapeMountField(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // For \040 the digits give 0, then 4, then 4 * 8 + 0 = 32, a space. A backslash without three
    // octal digits after it, or with a value beyond a byte such as \777 (511), is copied
    // unchanged.
    if (field[i] == '\\' && i + 3 < field.size()) {
      bool octal = true;
      int value = 0;
      for (std::size_t k = 1; k <= 3; ++k) {
        char c = field[i + k];
        octal = octal && c >= '0' && c <= '7';
        value = value * 8 + (c - '0');
      }
      if (octal && value < 256) {
        out += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// The '/' after the prefix matters: "/run/media" is under "/run", but "/runtime" is not.
bool IsUnder(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

bool IsDiskFileSystem(const std::string& type) {
  for (const char* known : {"ext2", "ext3", "ext4", "xfs", "btrfs", "vfat", "exfat", "ntfs", "ntfs3", "fuseblk",
                            "f2fs", "jfs", "reiserfs", "hfsplus", "zfs", "bcachefs"}) {
    if (type == known) return true;
  }
  return false;
}

bool IsImageOrVirtualFileSystem(const std::string& type) {
  for (const char* skipped : {"squashfs", "iso9660", "udf", "tmpfs", "devtmpfs", "proc", "sysfs", "overlay"}) {
    if (type == skipped) return true;
  }
  return false;
}

}  // namespace

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (home.empty() || home.front() != '/') {
    home.clear();
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // The strings of entry point into this buffer, so pw_dir is copied into home before the buffer
    // goes. sysconf gives -1 when it knows no limit, hence the size of 16384.
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry {};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir) {
      home = result->pw_dir;
    }
  }
  return home.empty() ? home : WithoutTrailingSlashes(home);
}

std::string KnownFolderPath(KnownFolder folder) {
  std::string home = HomeFolder();
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') config = home.empty() ? std::string() : home + "/.config";
  std::string path;
  if (!config.empty()) path = UserDirsValue(ReadWholeFile(config + "/user-dirs.dirs"), UserDirsKey(folder), home);
  if (path.empty() && !home.empty()) path = home + "/" + DefaultName(folder);
  // A configured folder that does not exist gives "", without a second try under the default name.
  // An empty path fails the test too.
  return IsDirectory(path) ? path : std::string();
}

namespace {

struct MountEntry {
  std::string device;
  std::string mount_point;
  std::string type;
};

// The table's lines with an absolute mount point, in table order, their fields unescaped.
std::vector<MountEntry> MountEntries(const std::string& table) {
  std::vector<MountEntry> entries;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    MountEntry entry;
    if (!(fields >> entry.device >> entry.mount_point >> entry.type)) continue;
    // Unescaped only after the split, as a space inside a path would otherwise cut the field in
    // two.
    entry.device = UnescapeMountField(entry.device);
    entry.mount_point = UnescapeMountField(entry.mount_point);
    if (entry.mount_point.empty() || entry.mount_point.front() != '/') continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

void AddOnce(std::vector<std::string>& list, const std::string& path) {
  bool seen = false;
  for (const auto& known : list) seen = seen || known == path;
  if (!seen) list.push_back(path);
}

}  // namespace

std::vector<std::string> ParseMountTable(const std::string& table) {
  std::vector<std::string> roots;
  for (const MountEntry& entry : MountEntries(table)) {
    bool skipped_folder = false;
    for (const char* system : {"/proc", "/sys", "/dev", "/run"}) {
      skipped_folder = skipped_folder || IsUnder(entry.mount_point, system);
    }
    // Tested before the device, because an image mounted through /dev/loop0 would otherwise pass
    // as a drive.
    if (skipped_folder || IsImageOrVirtualFileSystem(entry.type)) continue;
    bool on_block_device = entry.device.compare(0, 5, "/dev/") == 0;
    // Some disk file systems name no device node, as zfs with its pool name, so the type alone can
    // qualify an entry.
    if (!on_block_device && !IsDiskFileSystem(entry.type)) continue;
    AddOnce(roots, entry.mount_point);
  }
  return roots;
}

std::vector<std::string> ParseMountPoints(const std::string& table) {
  std::vector<std::string> points;
  for (const MountEntry& entry : MountEntries(table)) AddOnce(points, entry.mount_point);
  return points;
}

std::vector<std::string> MountPoints() { return ParseMountPoints(ReadWholeFile("/proc/self/mounts")); }

std::vector<std::string> FixedDriveRoots() {
  // Only an unset variable leads to the mount table: one set to "" gives an empty list, without
  // the "/" used below.
  if (const char* stand_ins = std::getenv(kFixedDrivesVariable)) {
    std::vector<std::string> folders;
    std::istringstream list(stand_ins);
    std::string folder;
    while (std::getline(list, folder, ':')) {
      if (!folder.empty()) folders.push_back(folder);
    }
    return folders;
  }
  std::vector<std::string> roots = ParseMountTable(ReadWholeFile("/proc/self/mounts"));
  if (roots.empty()) roots.push_back("/");
  return roots;
}

}  // namespace qst::plat
