// Xbox 360 packages on any bytes, opened and extracted into a folder that already holds a link to elsewhere: each
// step fails exactly when it gives a sentence, a package that failed to open extracts nothing, progress never
// runs past its total, and the folder then holds only the package's own entries as plain files and folders (no
// link, no temporary, the link left as it was and nothing written through it), each file of its entry's size,
// made of the package's own bytes block by block, and all of them no more bytes than the package has, since every
// block is read once. Every entry listed is named by a path that passes the path-safety check, each of its parts a
// safe name. An input of odd length is cancelled at the callback call its last byte names.
#include <filesystem>
#include <map>
#include <vector>

#include "fuzz/extracted_properties.h"
#include "fuzz/fuzz_target.h"
#include "install/stfs_package.h"
#include "install/extracted_file.h"
#include "platform/files.h"
#include "support/stfs_fixture_entries.h"
#include "support/stfs_package_builder.h"
#include "support/temp_dir.h"
#include "update/manifest.h"

namespace qst::fuzz {
namespace {

namespace fs = std::filesystem;
using stfs::StfsEntry;
using stfs::StfsPackage;
using test::kStfsTop;
using test::SmallStfsGame;
using test::StfsFile;
using test::StfsFixture;
using test::StfsFolder;
using test::StfsNoise;

constexpr std::size_t kBlockBytes = 4096;
// A top-level folder of this name in the destination is a link out of it before every extraction.
constexpr const char* kLinkedName = "linked";

std::string Package(const StfsFixture& fixture) {
  test::TempDir dir;
  test::WriteStfsPackage(dir / "package", fixture);
  return test::ReadFile(dir / "package");
}

void InitOnce() {
  static const bool done = [] {
    // Each extracted file is synced before its move; the properties do not depend on the disk.
    plat::SetFileSyncForTesting([](int) { return 0; });
    return true;
  }();
  (void)done;
}

// The destination with its link to a folder outside, and that folder empty.
void PrepareDestination(const std::string& out, const std::string& outside) {
  EmptyFolder(out);
  EmptyFolder(outside);
  fs::create_directories(out);
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, out + "/" + kLinkedName);
}

// Each 4096-byte block of an extracted file (the last one shorter) is bytes the package holds: nothing was read
// from beyond its end or from anywhere else.
void CheckMadeOfPackage(std::string_view package, const std::string& file) {
  for (std::size_t at = 0; at < file.size(); at += kBlockBytes) {
    QST_FUZZ_CHECK(package.find(std::string_view(file).substr(at, kBlockBytes)) != std::string_view::npos);
  }
}

}  // namespace

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  StfsFixture one = SmallStfsGame();
  one.one_table = true;
  seeds.push_back(Package(one));
  StfsFixture two = SmallStfsGame();
  two.top_copy = true;
  two.copy_seed = 3;
  seeds.push_back(Package(two));

  // A folder named like the link in the destination, a chain that loops, files that share a block.
  StfsFixture linked = SmallStfsGame();
  linked.entries.push_back(StfsFolder(kLinkedName));
  linked.entries.push_back(StfsFile("inside", "through the link", 8));
  seeds.push_back(Package(linked));
  StfsFixture loop = SmallStfsGame();
  loop.next_field[3] = 2;
  seeds.push_back(Package(loop));
  StfsFixture shared = SmallStfsGame();
  shared.entries[5].start_field = 3;
  seeds.push_back(Package(shared));
  // A file table of two blocks, with parents that point at each other.
  StfsFixture cycle = SmallStfsGame();
  for (int i = 0; i < 70; ++i) cycle.entries.push_back(StfsFile("f" + std::to_string(i), "x", 1));
  cycle.entries[6].parent = 7;
  cycle.entries[7].is_directory = true;
  cycle.entries[7].parent = 6;
  seeds.push_back(Package(cycle));

  // Odd length: cancelled at the third callback call.
  seeds.push_back(Package(SmallStfsGame()) + "\x03");
  return seeds;
}

void CheckInput(std::string_view input) {
  InitOnce();
  const std::string path = ScratchDir() + "/package";
  const std::string out = ScratchDir() + "/out";
  const std::string outside = ScratchDir() + "/outside";
  test::WriteFile(path, std::string(input));
  PrepareDestination(out, outside);

  StfsPackage package;
  std::string error;
  const bool opened = package.Open(path, &error);
  QST_FUZZ_CHECK(opened == error.empty());

  // What the callback was shown: each entry once before its own calls, and the running count of bytes.
  std::vector<StfsEntry> seen;
  const StfsEntry* current = nullptr;
  std::uint64_t last_done = 0;
  std::uint64_t first_total = 0;
  int calls = 0;
  const int cancel_at = input.size() % 2 ? static_cast<unsigned char>(input.back()) % 32 : -1;
  const stfs::ExtractCallback callback = [&](const StfsEntry& entry, std::uint64_t done, std::uint64_t total) {
    if (calls == 0) first_total = total;
    QST_FUZZ_CHECK(total == first_total);
    QST_FUZZ_CHECK(done >= last_done && done <= total);
    last_done = done;
    if (&entry != current) {
      current = &entry;
      seen.push_back(entry);
    }
    return calls++ != cancel_at;
  };
  std::string extract_error;
  const bool extracted = package.ExtractAll(out, callback, &extract_error);
  QST_FUZZ_CHECK(extracted == extract_error.empty());
  if (!opened) QST_FUZZ_CHECK(extracted && seen.empty());

  // The link is still there, and nothing went through it or anywhere else beside the destination.
  QST_FUZZ_CHECK(fs::is_symlink(fs::symlink_status(out + "/" + kLinkedName)));
  QST_FUZZ_CHECK(fs::is_empty(outside));
  fs::remove(out + "/" + kLinkedName);
  for (const fs::directory_entry& entry : fs::directory_iterator(ScratchDir())) {
    const std::string name = entry.path().filename().string();
    QST_FUZZ_CHECK(name == "package" || name == "out" || name == "outside");
  }

  // Only the package's own entries, as plain files and folders.
  const ExtractedTree tree = ReadExtractedTree(out);
  QST_FUZZ_CHECK(tree.plain);
  QST_FUZZ_CHECK(tree.bytes <= input.size());
  std::map<std::string, const StfsEntry*> by_path;
  for (const StfsEntry& entry : seen) {
    QST_FUZZ_CHECK(by_path.emplace(entry.full_path, &entry).second);
    QST_FUZZ_CHECK(IsSafeEntryName(entry.name) && IsSafeRelativePath(entry.full_path));
    const std::size_t slash = entry.full_path.rfind('/');
    QST_FUZZ_CHECK(entry.full_path.substr(slash == std::string::npos ? 0 : slash + 1) == entry.name);
  }
  for (const auto& [file, size] : tree.files) {
    auto it = by_path.find(file);
    QST_FUZZ_CHECK(it != by_path.end() && !it->second->is_directory && it->second->size == size);
    CheckMadeOfPackage(input, test::ReadFile(out + "/" + file));
  }
  for (const std::string& folder : tree.folders) {
    auto below = by_path.lower_bound(folder + "/");
    const bool holds_entry = below != by_path.end() && below->first.rfind(folder + "/", 0) == 0;
    QST_FUZZ_CHECK(by_path.count(folder) || holds_entry);
  }
  if (!extracted) return;

  // Everything came out, and the total was the files' sizes.
  std::uint64_t total = 0;
  for (const StfsEntry& entry : seen) {
    if (entry.is_directory) {
      QST_FUZZ_CHECK(tree.folders.count(entry.full_path));
    } else {
      QST_FUZZ_CHECK(tree.files.count(entry.full_path));
      total += entry.size;
    }
  }
  QST_FUZZ_CHECK(seen.empty() || total == first_total);
}

}  // namespace qst::fuzz
