#pragma once
// Release archives for tests, made by real tools: python3's zipfile for entries of any name or kind (links,
// "../" and absolute names included), bsdtar for a folder packed as the system's tar packs it, and sha256sum
// for checksum lists.
#include <string>
#include <vector>

namespace qst::test {

struct ZipEntry {
  std::string name;   // stored as it is, whatever it holds
  std::string bytes;  // a file's content, or a link's target
  bool link = false;  // a symbolic link entry
  bool folder = false;

  static ZipEntry File(std::string name, std::string bytes) { return {std::move(name), std::move(bytes)}; }
  static ZipEntry Link(std::string name, std::string target) { return {std::move(name), std::move(target), true}; }
  static ZipEntry Folder(std::string name) { return {std::move(name), "", false, true}; }
};

// Writes a zip holding `entries` in their order with python3's zipfile. False when python3 fails.
bool MakeZip(const std::string& path, const std::vector<ZipEntry>& entries);

// Packs everything inside `folder` into a zip with bsdtar run in that folder (names begin with "./").
bool ZipFolderWithTar(const std::string& folder, const std::string& zip);

// Runs sha256sum on the files of one folder, in text form ("<hex>  name") or binary form ("<hex> *name"),
// and returns its output: a checksum list as a release publishes it. "" when sha256sum fails.
std::string Sha256SumsOf(const std::string& folder, const std::vector<std::string>& names, bool binary);

}  // namespace qst::test
