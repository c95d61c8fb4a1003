#pragma once
// The settings keys an Xbox 360 port reads under its own prefix: the record's settings_key_prefix followed by the
// key's name ("port_frame_rate" under the default prefix). Interface thread only.
#include <string>
#include <string_view>

namespace qst::hub {

// The prefixed key of `name`. Each is made once, on first use, and kept for the whole run, so a row may hold on to
// it past the frame. The record does not change during a run, so the prefix is read only when a name is new.
const std::string& PrefixedKey(std::string_view name);

}  // namespace qst::hub
