#pragma once
// The two built-in 64 x 64 alpha masks the home screen's buttons are drawn with.

namespace qst::hub {

constexpr int kIconMaskSize = 64;

// 64 x 64 alpha bytes, row by row from the top: a speech bubble with three dots (the community chat).
const unsigned char* CommunityIconMask();
// 64 x 64 alpha bytes: a round badge with a piston-like arm between two rings (Steam).
const unsigned char* SteamIconMask();

}  // namespace qst::hub
