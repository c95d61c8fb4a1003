#pragma once
// Switching off Steam's controller configuration for the launcher's shortcut: the pair
// "UseSteamControllerConfig" "0" in the app's block of the account's localconfig.vdf, so that Steam hands the
// controller to the launcher as it is instead of mapping it to a keyboard and mouse.
#include <cstdint>
#include <string>
#include <string_view>

namespace qst {

// The edit on the file's text. True when `text` can hold the pair with "0": `changed` then tells whether `out`
// holds a new text (the pair inserted, or its value replaced) or the text already had it. False when the text
// is not a text VDF with a "UserLocalConfigStore" block, or the edit would not read back as intended. The new
// lines end as the file's do ("\r\n" when it has any). Safe on any bytes.
bool DisableControllerConfigInText(std::string_view text, std::uint32_t app_id, std::string& out, bool& changed);

// Applies the edit to `config_folder`/localconfig.vdf: the old file goes to its backup first, then the new text
// replaces it. True when the file now holds the pair with "0" (written, or already so: then nothing is written,
// not even a backup); false when nothing could be done or the write failed, the file then being as it was.
bool DisableSteamControllerConfig(const std::string& config_folder, std::uint32_t app_id);

}  // namespace qst
