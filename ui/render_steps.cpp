#include "ui/render_steps.h"

#include <algorithm>
#include <cmath>

namespace qst::hub {
namespace {

constexpr double kStepLines = 720.0;
constexpr int kMinSteps = 1;
constexpr int kMaxSteps = 8;

// How much smaller than the output each mode draws; 0 for a mode that is not known.
double ModeDivisor(std::string_view mode) {
  if (mode == "native") return 1.0;
  if (mode == "quality") return 1.5;
  if (mode == "balanced") return 1.7;
  if (mode == "performance") return 2.0;
  return 0.0;
}

}  // namespace

int RenderSteps(std::string_view mode, int output_height) {
  // 1.
  const double divisor = ModeDivisor(mode);
  if (divisor == 0.0) return 0;
  // 2. Halves round away from zero.
  const double lines = static_cast<double>(std::max(output_height, 1));
  const int steps = std::clamp(static_cast<int>(std::lround(lines / divisor / kStepLines)), kMinSteps, kMaxSteps);
  // 3. Performance must save something over quality wherever quality has a step to give.
  if (mode == "performance") return std::max(kMinSteps, std::min(RenderSteps("quality", output_height) - 1, steps));
  return steps;
}

}  // namespace qst::hub
