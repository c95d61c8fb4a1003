/*
 * Builds archives and checksum lists by composing shell commands and judging them by their exit
 * status. Paths and names are put between single quotes, so spaces are fine but a single quote in
 * one would end the quoting early.
 */
#include "support/zip_builder.h"

#include "core/hex.h"
#include "support/temp_dir.h"

namespace qst::test {
namespace {

// Reads one hex-encoded line per field, so that names and bytes of any kind pass through unchanged.
constexpr const char* kZipScript = R"(import sys, zipfile, stat
lines = open(sys.argv[1]).read().split("\n")
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(0, len(lines) - 2, 3):
        kind, name, data = lines[i], bytes.fromhex(lines[i + 1]), bytes.fromhex(lines[i + 2])
        info = zipfile.ZipInfo(name.decode("utf-8", "surrogateescape"), date_time=(2024, 1, 2, 3, 4, 6))
        info.create_system = 3
        if kind == "link":
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
        elif kind == "folder":
            info.external_attr = ((stat.S_IFDIR | 0o755) << 16) | 0x10
        else:
            info.external_attr = (stat.S_IFREG | 0o644) << 16
        z.writestr(info, data)
)";

}  // namespace

bool MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  std::string spec;
  for (const ZipEntry& entry : entries) {
    // `link` wins when both flags are set.
    spec += entry.link ? "link\n" : (entry.folder ? "folder\n" : "file\n");
    // Hex keeps a newline in a name or content from breaking the three-line groups the script
    // reads; empty content becomes an empty line.
    spec += HexLower(entry.name) + "\n" + HexLower(entry.bytes) + "\n";
  }
  WriteFile(path + ".spec", spec);
  WriteFile(path + ".py", kZipScript);
  int status = RunShell("python3 '" + path + ".py' '" + path + ".spec' '" + path + "'");
  // The status is already saved, so the helper files go whether or not python3 succeeded.
  RunShell("rm -f '" + path + ".py' '" + path + ".spec'");
  return status == 0;
}

bool ZipFolderWithTar(const std::string& folder, const std::string& zip) {
  // The `cd` comes first, so a relative `zip` would be resolved inside `folder`.
  return RunShell("cd '" + folder + "' && LC_ALL=C.UTF-8 bsdtar --format zip -cf '" + zip + "' .") == 0;
}

std::string Sha256SumsOf(const std::string& folder, const std::vector<std::string>& names, bool binary) {
  std::string command = "cd '" + folder + "' && sha256sum " + (binary ? "-b" : "-t");
  // Names are relative to `folder` and listed in the given order. Pass at least one: without file
  // names sha256sum reads standard input.
  for (const std::string& name : names) command += " '" + name + "'";
  int status = 0;
  std::string out = RunShellOutput(command, &status);
  // sha256sum still prints the other sums when one file can't be read; the status check drops such
  // a partial list.
  return status == 0 ? out : "";
}

}  // namespace qst::test
