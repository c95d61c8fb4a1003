// Xbox 360 copies of a game for python tests, made by the same builders as the C++ tests' (support/):
//   xbox_fixtures record                      the test record's games, one JSON object a line
//   xbox_fixtures folder TITLE_ID FOLDER      the game's files, extracted
//   xbox_fixtures disc TITLE_ID IMAGE         the same files in an Xbox 360 disc image
//   xbox_fixtures package TITLE_ID FILE       the same files in an Xbox 360 package
// TITLE_ID is hexadecimal. Exits 2 on a usage error; a builder that cannot write aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/hub_config.h"
#include "support/xbox_game_copy.h"
#include "support/xbox_test_record.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: xbox_fixtures record | (folder|disc|package) TITLE_ID PATH\n");
  return 2;
}

void PrintRecord() {
  const qst::hub::HubConfig config = qst::test::MakeXboxTestHubConfig();
  for (const qst::hub::GameInfo& game : config.games) {
    // The record's texts hold no character that JSON would need escaped.
    std::printf("{\"id\": \"%s\", \"title\": \"%s\", \"exe\": \"%s\", \"title_id\": \"%08X\", \"source_kind\": %d}\n",
                game.id, game.title, game.exe, static_cast<unsigned>(game.xbox_title_id), game.source_kind);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "record") {
    PrintRecord();
    return 0;
  }
  if (argc != 4) return Usage();
  const std::string kind = argv[1];
  char* end = nullptr;
  const unsigned long title_id = std::strtoul(argv[2], &end, 16);
  if (end == argv[2] || *end != '\0' || title_id > 0xFFFFFFFFul) return Usage();
  const std::string path = argv[3];
  const qst::test::FileTable files = qst::test::XboxGameFiles(static_cast<std::uint32_t>(title_id));
  if (kind == "folder") {
    qst::test::WriteXboxFolderCopy(path, files);
  } else if (kind == "disc") {
    qst::test::WriteXboxDiscCopy(path, files);
  } else if (kind == "package") {
    qst::test::WriteXboxPackageCopy(path, static_cast<std::uint32_t>(title_id), files);
  } else {
    return Usage();
  }
  return 0;
}
