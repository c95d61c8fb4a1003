/*
 * Writes a shell script in the place of a game's program, together with the disc files an install
 * would have. The script leaves its findings in a record folder for the test to read afterwards.
 */
#include "support/recording_port.h"

#include <sys/stat.h>

#include "core/install_layout.h"
#include "install/disc_txt.h"
#include "support/temp_dir.h"

namespace qst::test {

std::string RecordingPortScript(const std::string& record) {
  // The script resolves a relative `record` against the folder it is started in, and a record
  // inside that folder would show up in its own files.txt.
  return "#!/bin/sh\n"
         "out=" + ShellQuoted(record) + "\n"
         "mkdir -p \"$out\"\n"
         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out/args.txt\"\n"
         "pwd > \"$out/cwd.txt\"\n"
         "find . -type f | sort > \"$out/files.txt\"\n"
         "for f in settings.toml mods/state.toml input.ini; do\n"
         "  if [ -f \"$f\" ]; then mkdir -p \"$out/found/$(dirname \"$f\")\" && cp \"$f\" \"$out/found/$f\"; fi\n"
         "done\n";
}

bool InstallRecordingPsxGame(const hub::GameInfo& game, const std::string& record) {
  const std::string port = hub::GameDir(game) + "/usa/" + game.exe;
  WriteFile(port, RecordingPortScript(record));
  if (::chmod(port.c_str(), 0755) != 0) return false;
  WriteFile(hub::GameDataDir(game) + "/Tobble Skidorama (USA).cue", "FILE \"x.bin\" BINARY\n");
  return hub::WriteDiscTxt(hub::GameDataDir(game), "QRSU-00417", "Tobble Skidorama (USA).cue");
}

}  // namespace qst::test
