#pragma once
// The screenshot file of the unattended screenshot mode.
#include <string>
#include <vector>

namespace qst::hub {

// Writes an uncompressed 24-bit BMP of `rgba` (width x height x 4 bytes, bottom row first, alpha dropped).
// Returns true when the file was opened and every byte written; false also when `rgba` is too short.
bool WriteBmpScreenshot(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba);

}  // namespace qst::hub
