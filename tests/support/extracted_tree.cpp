/*
 * Walks a folder tree and reports what it holds as relative paths or contents. The two list
 * functions share one walk and differ only in the test they pass to it; the tree reader builds on
 * the plain file list instead.
 */
#include "support/extracted_tree.h"

#include <algorithm>
#include <filesystem>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace qst::test {
namespace {

template <typename Keep>
std::vector<std::string> ListBelow(const std::string& root, Keep keep) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Lexically: a link is listed by its own name, not by what it points to.
    if (keep(*it)) out.push_back(it->path().lexically_relative(root).generic_string());
  }
  // Directory order is not defined, so sorting is what lets tests compare against a fixed list.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::map<std::string, std::string> ReadTree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const std::string& file : ListFiles(root)) tree[file] = ReadFile(root + "/" + file);
  return tree;
}

std::vector<std::string> ListFolders(const std::string& root) {
  return ListBelow(root, [](const fs::directory_entry& e) {
    std::error_code ec;
    // is_directory follows links, so a link to a folder has to be ruled out separately.
    return e.is_directory(ec) && !e.is_symlink(ec);
  });
}

std::vector<std::string> ListTemporaries(const std::string& root) {
  return ListBelow(root, [](const fs::directory_entry& e) {
    const std::string name = e.path().filename().string();
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
  });
}

}  // namespace qst::test
