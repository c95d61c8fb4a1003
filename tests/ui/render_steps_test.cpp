#include "ui/render_steps.h"

#include <gtest/gtest.h>

namespace qst::hub {
namespace {

TEST(RenderStepsTest, StepsByModeAndOutputHeight) {
  struct Case {
    const char* mode;
    int height;
    int steps;
  };
  const Case cases[] = {
      // 2160 / 1.5 / 720 = 2; performance stays one below quality.
      {"quality", 2160, 2},
      {"performance", 2160, 1},
      {"native", 2160, 3},
      {"balanced", 2160, 2},  // 1.76
      // Halves round away from zero: 1080 / 720 = 1.5.
      {"native", 1080, 2},
      {"quality", 1080, 1},
      {"performance", 1080, 1},  // quality is 1 already
      // Performance at most quality less one; below that its own steps count.
      {"performance", 4320, 3},  // quality 4, its own 3
      {"quality", 4320, 4},
      {"performance", 8640, 6},  // quality 8, its own 6: min(7, 6)
      {"native", 8640, 8},
      // Kept within 1..8.
      {"native", 100000, 8},
      {"performance", 100000, 7},
      {"native", 0, 1},
      {"native", -720, 1},
      {"balanced", 1, 1},
      // Unknown modes, by the exact word.
      {"custom", 2160, 0},
      {"Quality", 2160, 0},
      {"", 2160, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RenderSteps(c.mode, c.height), c.steps) << c.mode << " " << c.height;
}

}  // namespace
}  // namespace qst::hub
