// The check of an archive's entries before it is unpacked (release archives and save backups), on any bytes the
// system's tar tool may take for an archive: when it calls an archive safe, the tool unpacks it into an empty
// folder without anything landing beside that folder, and the folder then holds plain files of one link each and
// folders only. The unpacking runs under a file-size limit, so that a small compressed input cannot fill the disk.
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>

#include "fuzz/extracted_properties.h"
#include "fuzz/fuzz_target.h"
#include "platform/system_tar.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "update/download.h"

namespace qst::fuzz {
namespace {

namespace fs = std::filesystem;
using test::ZipEntry;

constexpr rlim_t kMaxUnpackedFileBytes = 16u << 20;

// Unpacks with the tool, each file it writes stopped at the limit (the tool is ended when it passes it).
void Unpack(const std::string& archive, const std::string& folder) {
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = std::min(saved.rlim_cur, kMaxUnpackedFileBytes);
  ::setrlimit(RLIMIT_FSIZE, &limited);
  std::string error;
  plat::RunAndWait(plat::SystemTarSpec({"-xf", archive, "-C", folder}), nullptr, &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
}

std::string Zip(const std::vector<ZipEntry>& entries) {
  test::TempDir dir;
  if (!test::MakeZip(dir / "a.zip", entries)) std::abort();
  return test::ReadFile(dir / "a.zip");
}

// A folder packed by the tool itself in `format`, with links, a hard link and a pipe among plain files.
std::string Packed(const std::string& format, bool odd_entries) {
  test::TempDir dir;
  test::WriteFile(dir / "tree/a.txt", "a");
  test::WriteFile(dir / "tree/sub/b.bin", std::string(3000, 'b'));
  if (odd_entries) {
    test::RunShell("cd " + test::ShellQuoted(dir / "tree") +
                   " && ln -s ../outside link && ln sub/b.bin hard && mkfifo pipe");
  }
  const int status = test::RunShell("cd " + test::ShellQuoted(dir / "tree") + " && LC_ALL=C.UTF-8 bsdtar --format " +
                                    format + " -cf ../out .");
  if (status != 0) std::abort();
  return test::ReadFile(dir / "out");
}

}  // namespace

std::vector<std::string> Seeds() {
  return {
      Zip({ZipEntry::Folder("game/"), ZipEntry::File("game/TobbleSkidorama", "program"),
           ZipEntry::File("./game/update-files.txt", "list")}),
      Zip({ZipEntry::File("ok.txt", "ok"), ZipEntry::Link("link", "/etc")}),
      Zip({ZipEntry::File("../up.txt", "up"), ZipEntry::File("/abs.txt", "abs"), ZipEntry::File("a\\b", "back")}),
      Packed("zip", false),
      Packed("ustar", true),
      Packed("pax", false),
      Packed("cpio", true),
      Packed("mtree", false),
  };
}

void CheckInput(std::string_view input) {
  const std::string archive = ScratchDir() + "/archive";
  const std::string box = ScratchDir() + "/box";
  const std::string out = box + "/out";
  test::WriteFile(archive, std::string(input));
  if (CheckArchiveEntries(archive) != ArchiveCheck::kSafe) return;

  EmptyFolder(box);
  fs::create_directories(out);
  Unpack(archive, out);
  for (const fs::directory_entry& entry : fs::directory_iterator(ScratchDir())) {
    const std::string name = entry.path().filename().string();
    QST_FUZZ_CHECK(name == "archive" || name == "box");
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(box)) QST_FUZZ_CHECK(entry.path() == out);
  QST_FUZZ_CHECK(ReadExtractedTree(out).plain);
}

}  // namespace qst::fuzz
