#pragma once
// What the App keeps for one game of the collection.
#include <memory>
#include <string>
#include <vector>

#include "core/task.h"
#include "core/toml_settings.h"
#include "install/game_jobs.h"
#include "integration/achievements.h"
#include "integration/save_backups.h"
#include "ui/rows.h"
#include "ui/sections_page.h"

namespace qst::hub {

struct GameState {
  int index = 0;
  std::unique_ptr<TomlSettings> settings;  // the game's own settings file
  GameJobs jobs;  // the download and install jobs, with their Task
  std::string picked_path;  // chosen, found or dropped on the install screen
  GameAchievements achievements;  // not loaded at first
  SectionsPageState settings_page;  // the game's settings page
  dash::RowsState install_rows;  // the install screen's list
  Task saves_task;  // backup, restore and delete of the game's saves
  std::string saves_message;  // last end text of saves_task
  bool saves_error = false;   // that text is an error
  std::vector<BackupEntry> backups;  // the game's backups, newest first
  double backups_time = -10.0;  // toolkit time of the last backup listing; -10: stale
};

}  // namespace qst::hub
