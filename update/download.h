#pragma once
// The verified download of a release archive: written into the program's staging folder as it arrives, checked
// against the listed size and the release's checksum list on the way, put in place only once both match,
// unpacked there with the system's tar tool, and its root folder found. The program's own folder is never
// touched here.
#include <cstdint>
#include <optional>
#include <string>

#include "update/http_client.h"
#include "update/updater_config.h"

namespace qst {

class Task;

// Every request of the updater: the configuration's fetch hook when set, else HttpGet. Answers longer than
// `max_body` bytes are refused, and `oversize` (when given) says so.
std::string FetchUrl(const UpdaterConfig& config, const std::string& url, std::string& body, Task* task,
                     std::uint64_t max_body = kDefaultMaxBodyBytes, OversizeAnswer* oversize = nullptr);
// The same with the answer handed to `sink` as it arrives; a fetch hook's answer is handed on whole.
std::string FetchUrl(const UpdaterConfig& config, const std::string& url, BodySink& sink, Task* task,
                     std::uint64_t max_body = kDefaultMaxBodyBytes, OversizeAnswer* oversize = nullptr);

// The program's staging folder (not created here): `temp_dir`, or "qst_update_" + the repository's name in
// the user's own temporary folder (plat::UserTempFolder); "" when there is none.
std::string UpdateStagingDir(const UpdaterConfig& config);

// The archive's digest from the release's checksum list: empty when the release has none, absent with
// `error` set when the list cannot be fetched or does not name the archive.
std::optional<std::string> ExpectedSha256(Task& task, const UpdaterConfig& config, const ReleaseInfo& release,
                                          std::string& error);

// The checked archive's bytes in `body`; empty on success, else the sentence. A `kept` archive from an earlier
// try is used instead of a download when its size and digest match the release; `reused` (when given) tells
// whether that happened.
std::string DownloadChecked(Task& task, const UpdaterConfig& config, const ReleaseInfo& release,
                            const std::string& kept, std::string& body, bool* reused = nullptr);

// The same check with the archive saved as `archive` instead of kept in memory: written to archive + ".part" as
// it arrives, each piece counted and fed to the running digest, and moved over `archive` only once the size and
// the digest match the release, so that no unchecked or half-written file ever takes the place of the archive.
// An archive kept at that name from an earlier try is used instead of a download when its size and digest
// match; `reused` (when given) tells whether that happened. A failed check, download or cancel leaves `archive`
// as it was; a failed save removes it ("Could not save the download. Is the disk full?").
std::string DownloadCheckedToFile(Task& task, const UpdaterConfig& config, const ReleaseInfo& release,
                                  const std::string& archive, bool* reused = nullptr);

// Downloads, checks, saves and unpacks into staging/"files"; `root` receives the update's root folder. On
// failure "files" is removed again, except from a staging folder that was refused as unsafe, which is left as
// found.
std::string DownloadAndUnpack(Task& task, const UpdaterConfig& config, const ReleaseInfo& release,
                              const std::string& staging, std::string& root);

// What the system's tar tool lists in an archive, checked before anything is unpacked, so that no entry can land
// outside the folder it unpacks to or leave a link behind in it: kSafe when every entry is a plain file or a
// folder whose name stays inside that folder, kUnreadable when the tool cannot list the archive.
enum class ArchiveCheck { kSafe, kUnsafe, kUnreadable };
ArchiveCheck CheckArchiveEntries(const std::string& archive);

// Unpacks a zip into an existing folder with the system's tar tool. Archives with entries that would land
// outside the folder, and trees holding links or anything but files and folders, are refused.
std::string UnpackZip(const std::string& archive, const std::string& folder);

// The root of an unpacked tree: the shallowest folder holding `program_file` (or the manifest when no program
// file is configured); "" when there is none.
std::string FindUpdateRoot(const std::string& files, const UpdaterConfig& config);

// The file's bytes; "" when it cannot be opened (or is not a regular file), cannot be read whole or holds more
// than `max_bytes`. `ok` (when given) tells an empty file from one that was not read.
std::string ReadWholeFile(const std::string& path, std::uint64_t max_bytes = UINT64_MAX, bool* ok = nullptr);

}  // namespace qst
