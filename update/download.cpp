#include "update/download.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "core/task.h"
#include "platform/private_folder.h"
#include "platform/process.h"
#include "platform/regular_file.h"
#include "platform/system_tar.h"
#include "update/ascii_case.h"
#include "update/manifest.h"
#include "update/sha256.h"
#include "update/sha256_behind_writer.h"
#include "update/update_sentences.h"

namespace qst {
namespace {

namespace fs = std::filesystem;

using sentences::kCannotSave;
using sentences::kCannotUnpack;
using sentences::kFailedCheck;
using sentences::kInterrupted;
using sentences::kNoProgram;
using sentences::kUnsafeStaging;
// An answer longer than it may be reads like a download cut off: the bytes are not what was asked for.
constexpr const char* kTooLong = kInterrupted;

// More entries than this are not a release of ours.
constexpr std::size_t kMaxArchiveEntries = 100000;

// The archive's entry names as the tool lists them, each checked to stay inside the folder it unpacks to.
// Folder entries end in '/', and a leading "./" (as tar writes when given a folder) says nothing.
bool ArchiveNamesAreSafe(const std::string& listing) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string_view name(listing.data() + start, end - start);
    start = end + 1;
    if (++count > kMaxArchiveEntries) return false;
    while (name.size() >= 2 && name.substr(0, 2) == "./") name.remove_prefix(2);
    if (name.empty() || name == ".") continue;
    if (name.back() == '/') name.remove_suffix(1);
    if (!IsSafeRelativePath(name)) return false;
  }
  return true;
}

// In the tool's verbose listing every line begins with the entry's kind as `ls -l` shows it: '-' a file, 'd' a
// folder; 'l' and 'h' are links, and anything else a device or a pipe.
bool ArchiveKindsArePlain(const std::string& listing) {
  std::size_t start = 0;
  while (start < listing.size()) {
    const char kind = listing[start];
    if (kind != '-' && kind != 'd') return false;
    const std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

// What the tool lists for the archive, "-tf" names or "-tvf" lines; false when it cannot list it.
bool ListArchive(const std::string& archive, const char* mode, std::string& listing) {
  std::string start_error;
  plat::ProcessSpec list = plat::SystemTarSpec({mode, archive});
  list.capture_stdout = true;
  return plat::RunAndWait(list, &listing, &start_error) == 0;
}

// The unpacked tree may hold only files and folders, each at a safe path: a link of any kind could lead an
// install out of the game folder.
bool TreeHoldsOnlyFilesAndFolders(const std::string& folder) {
  std::error_code error;
  const fs::path base = PathFromUtf8(folder);
  fs::recursive_directory_iterator it(base, fs::directory_options::none, error);
  if (error) return false;
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) return false;
    fs::file_status status = it->symlink_status(error);
    if (error) return false;
    if (fs::is_regular_file(status)) {
      if (it->hard_link_count(error) != 1 || error) return false;
    } else if (!fs::is_directory(status)) {
      return false;
    }
    std::string relative = hub::PathToUtf8(it->path().lexically_relative(base));
    if (!IsSafeRelativePath(relative)) return false;
  }
  return !error;
}

}  // namespace

std::string FetchUrl(const UpdaterConfig& config, const std::string& url, std::string& body, Task* task,
                     std::uint64_t max_body, OversizeAnswer* oversize) {
  if (!config.fetch) return HttpGet(url, body, task, max_body, oversize);
  if (oversize) *oversize = OversizeAnswer{};
  std::string error = config.fetch(url, body, task);
  if (error.empty() && body.size() > max_body) {
    if (oversize) *oversize = OversizeAnswer{true, static_cast<std::int64_t>(body.size())};
    body.clear();
    return kTooLong;
  }
  return error;
}

std::string FetchUrl(const UpdaterConfig& config, const std::string& url, BodySink& sink, Task* task,
                     std::uint64_t max_body, OversizeAnswer* oversize) {
  if (!config.fetch) return HttpGet(url, sink, task, max_body, oversize);
  std::string body;
  std::string error = FetchUrl(config, url, body, task, max_body, oversize);
  if (!error.empty()) return error;
  sink.Begin(static_cast<std::int64_t>(body.size()));
  return sink.Take(body.data(), body.size()) ? "" : kInterrupted;  // as HttpGet says it
}

std::string UpdateStagingDir(const UpdaterConfig& config) {
  if (!config.temp_dir.empty()) return config.temp_dir;
  std::size_t slash = config.repo.find('/');
  std::string name = slash == std::string::npos ? config.repo : config.repo.substr(slash + 1);
  for (char& c : name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keep) c = '_';
  }
  // The user's own temporary folder, not the shared one: there another user could take the name first and
  // block every update.
  const std::string temp = plat::UserTempFolder();
  return temp.empty() ? "" : temp + "/qst_update_" + name;
}

std::optional<std::string> ExpectedSha256(Task& task, const UpdaterConfig& config, const ReleaseInfo& release,
                                          std::string& error) {
  if (release.sha256sums_url.empty()) {
    config.Log("the release has no SHA256SUMS.txt: only its size is checked");
    return std::string();
  }
  std::string list;
  std::string fetch_error = FetchUrl(config, release.sha256sums_url, list, &task);
  if (!fetch_error.empty()) {
    error = fetch_error;
    return std::nullopt;
  }
  std::string digest = FindSha256SumsLine(list, release.asset_name);
  if (digest.empty()) {
    config.Log("SHA256SUMS.txt has no line for " + release.asset_name);
    error = kFailedCheck;
    return std::nullopt;
  }
  return digest;
}

namespace {

// Where a checked download's bytes go: every piece counted, and its digest taken on the way when there is one
// to meet, so that the check needs no second pass over the archive once it has arrived.
class ArchiveSink : public BodySink {
 public:
  std::uint64_t Bytes() const { return bytes_; }
  // The SHA-256 of every byte taken, asked once the transfer has ended.
  virtual std::string Digest() = 0;

 protected:
  std::uint64_t bytes_ = 0;
};

// The archive kept in memory, hashed piece by piece as it arrives.
class ArchiveInMemory : public ArchiveSink {
 public:
  ArchiveInMemory(std::string& body, bool hash) : body_(body), hash_(hash) {}
  void Begin(std::int64_t length) override { body_.Begin(length); }
  bool Take(const char* data, std::size_t size) override {
    if (!body_.Take(data, size)) return false;
    if (hash_) sha_.Update(data, size);
    bytes_ += size;
    return true;
  }
  std::string Digest() override { return sha_.Finish(); }

 private:
  StringBodySink body_;
  bool hash_;
  Sha256 sha_;
};

// The archive written to its file as it arrives, and hashed from the file by a thread of its own just behind
// the writer: the hash then costs the transfer no time, and it covers what the file holds.
class ArchiveInFile : public ArchiveSink {
 public:
  ArchiveInFile(PartFileWriter& file, bool hash) : file_(file) {
    if (hash) hash_.emplace(file.PartPath());
  }
  bool Take(const char* data, std::size_t size) override {
    failed_ = failed_ || !file_.Write(data, size) || !file_.Flush();
    if (failed_) return false;
    bytes_ += size;
    if (hash_) hash_->Written(bytes_);
    return true;
  }
  std::string Digest() override { return hash_ ? hash_->Finish(bytes_) : ""; }
  bool Failed() const { return failed_; }

 private:
  PartFileWriter& file_;
  std::optional<Sha256BehindWriter> hash_;
  bool failed_ = false;
};

// The most an archive may hold: what the release lists, or the bound of any answer when it lists nothing.
std::uint64_t ArchiveCap(const ReleaseInfo& release) {
  return release.size != 0 ? release.size : kDefaultMaxBodyBytes;
}

// Steps 1 and 2 of every checked download: the status, and the digest the archive must have.
std::optional<std::string> StartCheckedDownload(Task& task, const UpdaterConfig& config, const ReleaseInfo& release,
                                                std::string& error) {
  task.SetStatus("Downloading version " + release.version);
  return ExpectedSha256(task, config, release, error);
}

// Whether an archive a failed try left behind can stand for this release, before its digest is looked at. Only
// a release with a checksum list can vouch for it.
bool KeptArchiveMayServe(const std::string& kept, const ReleaseInfo& release, const std::string& expected) {
  if (kept.empty() || expected.empty()) return false;
  std::error_code fs_error;
  const bool regular = std::filesystem::is_regular_file(std::filesystem::symlink_status(PathFromUtf8(kept), fs_error));
  const std::int64_t kept_size = FileSize(kept);
  if (!regular || kept_size < 0) return false;
  const std::uint64_t size = static_cast<std::uint64_t>(kept_size);
  return release.size == 0 ? size <= ArchiveCap(release) : size == release.size;
}

// Steps 4 to 8: the archive fetched into `checked`, its size and digest taken on the way, then checked.
std::string FetchArchiveChecked(Task& task, const UpdaterConfig& config, const ReleaseInfo& release,
                                const std::string& expected, ArchiveSink& checked) {
  // The archive may not grow past the size the release lists: one that would is no archive of this release,
  // whatever its length turns out to be.
  OversizeAnswer oversize;
  std::string error = FetchUrl(config, release.download_url, checked, &task, ArchiveCap(release), &oversize);
  const bool longer_than_listed = oversize.refused && release.size != 0;
  if (!error.empty() && !longer_than_listed) return error;

  task.SetStatus("Checking the download");
  task.done.store(0);
  task.total.store(-1);
  if (longer_than_listed) {
    const std::string listed = std::to_string(release.size);
    const std::string size = oversize.length >= 0 ? std::to_string(oversize.length) : "more than " + listed;
    config.Log("the download is " + size + " bytes, the release lists " + listed);
    return kFailedCheck;
  }
  if (release.size != 0 && checked.Bytes() != release.size) {
    config.Log("the download is " + std::to_string(checked.Bytes()) + " bytes, the release lists " +
               std::to_string(release.size));
    return kFailedCheck;
  }
  if (!expected.empty() && checked.Digest() != expected) {
    config.Log("the download's sha256 does not match SHA256SUMS.txt");
    return kFailedCheck;
  }
  return "";
}

}  // namespace

std::string DownloadChecked(Task& task, const UpdaterConfig& config, const ReleaseInfo& release,
                            const std::string& kept, std::string& body, bool* reused) {
  if (reused) *reused = false;
  std::string error;
  std::optional<std::string> expected = StartCheckedDownload(task, config, release, error);
  if (!expected) return error;

  // An archive a failed try left behind is as good as a new download when it is exactly what the release
  // lists. The bytes are checked as read, so what is handed on is what was checked.
  if (KeptArchiveMayServe(kept, release, *expected)) {
    bool read = false;
    std::string bytes = ReadWholeFile(kept, ArchiveCap(release), &read);
    if (read && Sha256OfBytes(bytes.data(), bytes.size()) == *expected) {
      config.Log("using the checked download from an earlier try");
      body = std::move(bytes);
      if (reused) *reused = true;
      return "";
    }
  }

  body.clear();
  ArchiveInMemory sink(body, !expected->empty());
  return FetchArchiveChecked(task, config, release, *expected, sink);
}

std::string DownloadCheckedToFile(Task& task, const UpdaterConfig& config, const ReleaseInfo& release,
                                  const std::string& archive, bool* reused) {
  if (reused) *reused = false;
  std::string error;
  std::optional<std::string> expected = StartCheckedDownload(task, config, release, error);
  if (!expected) return error;

  // The archive a failed try left behind is used where it lies when it is exactly what the release lists; it
  // is hashed as it is read, never held in memory.
  if (KeptArchiveMayServe(archive, release, *expected) && Sha256OfFile(archive) == *expected) {
    config.Log("using the checked download from an earlier try");
    if (reused) *reused = true;
    return "";
  }

  // The download goes to a file of its own beside the archive and replaces it only once checked.
  PartFileWriter file;
  if (!file.Open(archive)) {
    RemoveFile(archive);
    return kCannotSave;
  }
  ArchiveInFile sink(file, !expected->empty());
  error = FetchArchiveChecked(task, config, release, *expected, sink);
  if (sink.Failed()) {
    file.Discard();
    RemoveFile(archive);
    return kCannotSave;
  }
  if (!error.empty()) return error;  // the writer removes what was written
  if (!file.Commit()) {
    RemoveFile(archive);
    return kCannotSave;
  }
  return "";
}

namespace {

// Everything after the staging folder was found safe; "files" exists and is empty on entry.
std::string DownloadAndUnpackInto(Task& task, const UpdaterConfig& config, const ReleaseInfo& release,
                                  const std::string& archive, const std::string& files, std::string& root) {
  std::string error = DownloadCheckedToFile(task, config, release, archive);
  if (!error.empty()) return error;
  task.SetStatus("Unpacking the update");

  error = config.unpack ? config.unpack(archive, files) : UnpackZip(archive, files);
  if (!error.empty()) return error;

  root = FindUpdateRoot(files, config);
  if (root.empty()) return kNoProgram;
  return "";
}

}  // namespace

std::string DownloadAndUnpack(Task& task, const UpdaterConfig& config, const ReleaseInfo& release,
                              const std::string& staging, std::string& root) {
  root.clear();
  // An empty name would put "files" at the top of the file system.
  if (staging.empty()) return kUnsafeStaging;
  const std::string files = staging + "/files";
  const std::string archive = staging + "/update.zip";

  // The staging folder in the user's temporary folder must be theirs alone, or another user could swap what is
  // unpacked and installed. A refused one is left exactly as found: it may be a link to somebody's folder.
  if (config.temp_dir.empty() && !(plat::MakeUserTempFolder() && plat::MakePrivateFolder(staging))) {
    return kUnsafeStaging;
  }

  // Start every try from an empty "files".
  std::error_code ignored;
  std::filesystem::remove_all(PathFromUtf8(files), ignored);
  std::filesystem::create_directories(PathFromUtf8(files), ignored);

  const std::string error = DownloadAndUnpackInto(task, config, release, archive, files, root);
  if (!error.empty()) {
    root.clear();
    std::filesystem::remove_all(PathFromUtf8(files), ignored);
  }
  return error;
}

ArchiveCheck CheckArchiveEntries(const std::string& archive) {
  std::string names;
  std::string kinds;
  if (!ListArchive(archive, "-tf", names) || !ListArchive(archive, "-tvf", kinds)) return ArchiveCheck::kUnreadable;
  return ArchiveNamesAreSafe(names) && ArchiveKindsArePlain(kinds) ? ArchiveCheck::kSafe : ArchiveCheck::kUnsafe;
}

std::string UnpackZip(const std::string& archive, const std::string& folder) {
  // Every entry is checked before anything is written, so that no entry can land outside the folder.
  if (CheckArchiveEntries(archive) != ArchiveCheck::kSafe) return kCannotUnpack;

  std::string start_error;
  if (plat::RunAndWait(plat::SystemTarSpec({"-xf", archive, "-C", folder}), nullptr, &start_error) != 0) {
    return kCannotUnpack;
  }
  if (!TreeHoldsOnlyFilesAndFolders(folder)) return kCannotUnpack;
  return "";
}

std::string FindUpdateRoot(const std::string& files, const UpdaterConfig& config) {
  const std::string wanted = LowerAscii(config.program_file.empty() ? config.manifest_name : config.program_file);
  const fs::path base = PathFromUtf8(files);

  // The shallowest regular file of that name decides; the first found among equals.
  std::error_code error;
  fs::path best;
  std::size_t best_depth = 0;
  fs::recursive_directory_iterator it(base, fs::directory_options::none, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (LowerAscii(hub::PathToUtf8(it->path().filename())) != wanted) continue;
    std::error_code status_error;
    if (!fs::is_regular_file(it->symlink_status(status_error)) || status_error) continue;
    std::size_t depth = 0;
    for (const auto& part : it->path().lexically_relative(base)) {
      (void)part;
      ++depth;
    }
    if (best.empty() || depth < best_depth) {
      best = it->path().parent_path();
      best_depth = depth;
    }
  }
  if (!best.empty() || !config.program_file.empty()) return best.empty() ? "" : hub::PathToUtf8(best);

  // No program file configured and no manifest anywhere: an archive that wraps everything in one top
  // folder has that folder as its root.
  std::vector<fs::path> entries;
  for (fs::directory_iterator top(base, error); !error && top != fs::directory_iterator(); top.increment(error)) {
    entries.push_back(top->path());
    if (entries.size() > 1) break;
  }
  if (entries.size() == 1) {
    std::error_code status_error;
    if (fs::is_directory(fs::symlink_status(entries[0], status_error)) && !status_error) {
      return hub::PathToUtf8(entries[0]);
    }
  }
  return files;
}

std::string ReadWholeFile(const std::string& path, std::uint64_t max_bytes, bool* ok) {
  if (ok) *ok = false;
  std::FILE* file = plat::OpenRegularFileForReading(path);
  if (!file) return "";
  std::string bytes;
  // Room for the whole file at once: a string that grows as it is read peaks at twice the file.
  const std::int64_t size = FileSize(path);
  if (size > 0 && static_cast<std::uint64_t>(size) <= max_bytes) bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  std::size_t got;
  bool too_large = false;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (got > max_bytes - bytes.size()) {
      too_large = true;
      break;
    }
    bytes.append(buffer, got);
  }
  // A read that failed part-way, or stopped at the limit, is no copy of the file.
  bool failed = too_large || std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return "";
  if (ok) *ok = true;
  return bytes;
}

}  // namespace qst
