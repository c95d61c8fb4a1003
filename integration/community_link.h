#pragma once
// The build's community address, beside the Steam button on the home screen.
#include <string>

namespace qst {

// Opens the record's community address with the desktop's handler. Returns "" when it was handed over, else the
// sentence for the user.
std::string OpenCommunityLink();

// The sentence when the address could not be opened: it carries the address, so the user can still open it by hand.
std::string CommunityLinkFailedText(const std::string& address);

}  // namespace qst
