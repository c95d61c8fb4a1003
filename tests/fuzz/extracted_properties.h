#pragma once
// What an extraction left in its folder, for the targets of the readers that write files (packages, disc images,
// archives): looked at without following any link, so that a link shows as itself.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>

namespace qst::fuzz {

struct ExtractedTree {
  bool plain = true;  // only regular files of one link each and folders, and all of it could be listed
  std::map<std::string, std::uint64_t> files;  // relative path -> size
  std::set<std::string> folders;
  std::uint64_t bytes = 0;  // the files' sizes added up
};

inline ExtractedTree ReadExtractedTree(const std::string& root) {
  namespace fs = std::filesystem;
  ExtractedTree tree;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(root, ec))) return tree;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string relative = it->path().lexically_relative(root).generic_string();
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) {
      tree.plain = false;
    } else if (S_ISDIR(st.st_mode)) {
      tree.folders.insert(relative);
    } else if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
      tree.files[relative] = static_cast<std::uint64_t>(st.st_size);
      tree.bytes += static_cast<std::uint64_t>(st.st_size);
    } else {
      tree.plain = false;
    }
  }
  if (ec) tree.plain = false;
  return tree;
}

// The folder made empty again for the next input.
inline void EmptyFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace qst::fuzz
