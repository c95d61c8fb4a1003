#pragma once
// The sentences the updater hands to the user when a request, a download or an update does not go through. Several
// steps end the same way, so each sentence is written once and every step (and every test) says it the same way.
namespace qst::sentences {

inline constexpr const char* kCancelled = "Cancelled.";

// The network client.
inline constexpr const char* kNotAnAddress = "Not a valid web address.";
inline constexpr const char* kCannotStartDownload = "Could not start the download.";
inline constexpr const char* kServerUnreachable =
    "Could not reach the server. Check your internet connection and try again.";
inline constexpr const char* kInterrupted = "The download was interrupted.";

// The release check.
inline constexpr const char* kCheckUnreachable =
    "Could not check for updates. Check your internet connection and try again.";

// The verified download and its unpacking.
inline constexpr const char* kFailedCheck =
    "The download did not pass its check, so nothing was changed. Try again later.";
inline constexpr const char* kCannotSave = "Could not save the download. Is the disk full?";
inline constexpr const char* kCannotUnpack = "Could not unpack the update, so nothing was changed.";
inline constexpr const char* kNoProgram = "The update did not contain the game's program, so nothing was changed.";
inline constexpr const char* kUnsafeStaging = "The download folder is not safe to use, so nothing was changed.";

// Installing the update.
inline constexpr const char* kDamagedList = "The update's file list is damaged, so nothing was changed.";
inline constexpr const char* kCannotWrite =
    "Could not write the update into the game folder, so nothing was changed. Is it read only?";
inline constexpr const char* kInUse =
    " is in use by another program, so the update was undone and nothing was changed. Close that program and try "
    "again.";
inline constexpr const char* kLinkInGameFolder =
    " in the game folder is a link to another place, so nothing was changed. Put the folder itself back there and "
    "try again.";
inline constexpr const char* kNotAppImage =
    "This copy is not running as an AppImage, so it cannot update itself. Download the new version from the release "
    "page.";
inline constexpr const char* kCannotSaveAppImage =
    "Could not save the update beside the AppImage. Is its folder read only?";
inline constexpr const char* kCannotReplaceAppImage = "Could not replace the AppImage with the new version.";

}  // namespace qst::sentences
