/*
 * Passes log lines to the configured hook, and tests the task's state before reading the check's
 * result.
 */
#include "update/updater_config.h"

namespace qst {

std::string ReleaseServerOverride;

void UpdaterConfig::Log(const std::string& text) const {
  if (log) log("update: " + text);
}

bool UpdatesState::CanUpdate() const {
  return task.state.load() != Task::kRunning && !updating && !installed && check.release.has_value();
}

}  // namespace qst
