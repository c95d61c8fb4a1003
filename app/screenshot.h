#pragma once
// The screenshot file of the unattended screenshot mode.
#include <string>
#include <vector>

namespace qst::hub {

// Writes an uncompressed 24-bit BMP of `rgba` (width x height x 4 bytes, bottom row first, alpha dropped), through
// a temporary beside `path` that then replaces it. Returns true when every byte reached the file; false also when
// `rgba` is too short, with the sentence naming the path in `error` when it is given.
bool WriteBmpScreenshot(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
                        std::string* error = nullptr);

}  // namespace qst::hub
