#pragma once
// The sentences the Steam integration hands to the user when adding the collection to Steam does not go through,
// written once for the code and its tests.
namespace qst::steam_sentences {

inline constexpr const char* kOwnFileMissing = "The launcher's own file wasn't found.";
inline constexpr const char* kListUnreadable =
    "Steam's list of non Steam games couldn't be read, so it was left as it is.";
inline constexpr const char* kListNotSaved = "Steam's list of non Steam games couldn't be saved.";
inline constexpr const char* kSteamNotFound =
    "Steam wasn't found on this PC, or nobody has signed in to it yet.";
inline constexpr const char* kSteamDidNotClose =
    "Steam didn't close. Close Steam yourself, then choose Add to Steam again.";
inline constexpr const char* kRunNotStarted = "Adding the collection to Steam couldn't start. Try again.";

}  // namespace qst::steam_sentences
