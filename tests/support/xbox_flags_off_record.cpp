/*
 * Starts from the full Xbox test record and clears five flags, so its other values follow that
 * record without being repeated.
 */
#include "support/xbox_flags_off_record.h"

#include "support/xbox_test_record.h"

namespace qst::test {

hub::HubConfig MakeXboxFlagsOffTestHubConfig() {
  hub::HubConfig config = MakeXboxTestHubConfig();
  config.has_frame_rate_caps = false;
  config.has_render_quality = false;
  config.has_controller_section = false;
  config.has_achievement_notifications = false;
  config.has_video_modes = false;
  return config;
}

}  // namespace qst::test
