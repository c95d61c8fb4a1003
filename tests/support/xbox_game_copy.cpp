/*
 * Lays one table of files out as a folder, a disc image or a package. The folder form goes
 * straight to WriteTree; the other two split each path with Components and create folders when a
 * file first needs them. The disc gets a nested tree of nodes, the package a flat list in which
 * each entry names its parent by index.
 */
#include "support/xbox_game_copy.h"

#include <filesystem>
#include <map>
#include <vector>

#include "support/stfs_package_builder.h"
#include "support/temp_dir.h"
#include "support/xdvdfs_image_builder.h"

namespace qst::test {
namespace {

namespace fs = std::filesystem;

// The path's folders and its file name.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
    parts.push_back(path.substr(start, slash - start));
  }
  parts.push_back(path.substr(start));
  return parts;
}

// Walks down one path part per call; the last part is the file, and the parts before it are
// folders, reused when present.
void AddToTree(std::vector<XdvdfsNode>& level, const std::vector<std::string>& parts, std::size_t at,
               const std::string& data) {
  if (at + 1 == parts.size()) {
    level.push_back(XdvdfsFile(parts[at], data));
    return;
  }
  for (XdvdfsNode& node : level) {
    if (node.is_directory && node.name == parts[at]) return AddToTree(node.children, parts, at + 1, data);
  }
  // push_back may move the nodes of this level, so the new folder is reached through back()
  // afterwards, not through an earlier reference.
  level.push_back(XdvdfsFolder(parts[at], {}));
  AddToTree(level.back().children, parts, at + 1, data);
}

}  // namespace

FileTable XboxGameFiles(std::uint32_t title_id) {
  // The fixed seeds make the contents the same on every run. The intro is 3,145,728 + 517 =
  // 3,146,245 bytes, so it does not end on a 4096-byte block.
  return {
      {"default.xex", XexWithTitleId(title_id)},
      {"media/intro.bik", RandomBytes((3u << 20) + 517, 21)},
      {"media/levels/keep01.arc", RandomBytes(70000, 22)},
      {"media/levels/notes.txt", ""},
      {"title.cfg", "region=usa\nlanguage=en\n"},
  };
}

void WriteXboxFolderCopy(const std::string& folder, const FileTable& files) { WriteTree(folder, files); }

void WriteXboxDiscCopy(const std::string& image, const FileTable& files) {
  std::vector<XdvdfsNode> root;
  for (const auto& [path, data] : files) AddToTree(root, Components(path), 0, data);
  fs::create_directories(fs::path(image).parent_path());
  WriteXdvdfsImage(image, XdvdfsImageOf(root));
}

void WriteXboxPackageCopy(const std::string& package, std::uint32_t title_id, const FileTable& files) {
  StfsFixture fixture;
  fixture.title_id = title_id;
  std::map<std::string, std::uint16_t> folders;  // folder path -> its index in the file table
  for (const auto& [path, data] : files) {
    const std::vector<std::string> parts = Components(path);
    std::uint16_t parent = 0xFFFF;
    std::string folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      // The key is the whole path so far, which keeps folders of the same name under different
      // parents apart.
      folder += (i ? "/" : "") + parts[i];
      auto found = folders.find(folder);
      if (found == folders.end()) {
        StfsFixtureEntry entry;
        entry.name = parts[i];
        entry.is_directory = true;
        entry.parent = parent;
        fixture.entries.push_back(entry);
        // The folder was just appended, so its index is size() - 1. With the files of
        // XboxGameFiles, "media" becomes entry 1, intro.bik 2 and "levels" 3 with parent 1;
        // keep01.arc then follows with parent 3.
        found = folders.emplace(folder, static_cast<std::uint16_t>(fixture.entries.size() - 1)).first;
      }
      parent = found->second;
    }
    StfsFixtureEntry entry;
    entry.name = parts.back();
    entry.parent = parent;
    entry.data = data;
    fixture.entries.push_back(entry);
  }
  fs::create_directories(fs::path(package).parent_path());
  WriteStfsPackage(package, fixture);
}

}  // namespace qst::test
