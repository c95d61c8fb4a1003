/*
 * Drives the update download end to end against a test HTTP server and checks both what each call
 * returns and what it leaves on disk. The main fixture writes a small installed game, publishes a
 * release through the server's routes, finds it with the real update check and hands the resulting
 * ReleaseInfo to the download functions. A successful run goes from the checksum list to the
 * archive, then to update.zip in the staging folder and its files subfolder, inside which the
 * returned root lies. Failures come back as a sentence, with the empty string meaning success.
 * Later tests need no server: they call unpacking, root search and file reading directly, or put
 * hooks in UpdaterConfig in place of the network and the unpacker.
 */
#include "update/download.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/task.h"
#include "support/release_list.h"
#include "support/release_server.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "update/http_client.h"
#include "update/release_check.h"
#include "update/sha256.h"
#include "update/update_sentences.h"
#include "scoped_env.h"

namespace qst {
namespace {

namespace fs = std::filesystem;

using test::Exists;
using test::ListFiles;
using test::MakeZip;
using test::ReadFile;
using test::ReleaseServer;
using test::Route;
using test::TempDir;
using test::WriteFile;
using test::ZipEntry;

using sentences::kCannotSave;
using sentences::kCannotUnpack;
using sentences::kFailedCheck;
using sentences::kInterrupted;
using sentences::kNoProgram;

// These constants must agree with one another: the list path contains the repository after the
// /api base that Config() sets, and the archive path ends in the asset name. Changing one alone
// makes the requests miss the routes that Publish sets up.
constexpr const char* kRepo = "example-owner/tobble-port";
constexpr const char* kListPath = "/api/repos/example-owner/tobble-port/releases";
constexpr const char* kAsset = "TobblePort-1.2.0-linux-x64.zip";
constexpr const char* kArchivePath = "/download/v1.2.0/TobblePort-1.2.0-linux-x64.zip";
constexpr const char* kSumsPath = "/download/v1.2.0/SHA256SUMS.txt";
constexpr const char* kProgram = "Tobble_Skidorama_Recompiled";

// Every file below a folder with its bytes: what "nothing changed" is compared against.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  // Keyed by relative path, so a file that is added, removed, renamed or altered makes two
  // snapshots differ. Folders leave no entry of their own, so a new empty folder goes unnoticed.
  for (const std::string& path : ListFiles(folder)) files[path] = ReadFile(folder + "/" + path);
  return files;
}

// The release as a port publishes it: its program and data inside one top folder, and a manifest.
std::vector<ZipEntry> PortRelease() {
  // RandomBytes gives the same bytes for the same arguments, so a test can build levels.bin again
  // to compare it. Random bytes hardly compress, which keeps this archive well above the 2000
  // bytes that one of the unpacking tests cuts it down to.
  return {ZipEntry::Folder("TobblePort-1.2.0/"),
          ZipEntry::File("TobblePort-1.2.0/" + std::string(kProgram), "MZ new program"),
          ZipEntry::File("TobblePort-1.2.0/update-files.txt", "version 1.2.0\n"),
          ZipEntry::File("TobblePort-1.2.0/data/levels.bin", test::RandomBytes(5000, 7))};
}

// The archive's route as a download may meet it: the connection closed half way, the bytes stopping half
// way for longer than the tests let a transfer stall, or the archive sent in chunks.
Route ArchiveCutShort(const std::string& archive) {
  Route route = Route::Body(kArchivePath, archive);
  // Half of the real size, so some bytes arrive before the connection closes. That exercises the
  // clean-up of a partly received archive, not just a request that fails outright.
  route.truncate_at = static_cast<std::int64_t>(archive.size() / 2);
  return route;
}

Route ArchiveThatStalls(const std::string& archive) {
  Route route = Route::Body(kArchivePath, archive);
  route.stall_at = static_cast<std::int64_t>(archive.size() / 2);
  // Must stay well above the one second of standstill that SetUp allows. With a shorter pause the
  // transfer would resume and succeed instead of ending as interrupted.
  route.stall_seconds = 5;
  return route;
}

Route ArchiveInChunks(const std::string& archive) {
  Route route = Route::Body(kArchivePath, archive);
  // A chunked response carries no Content-Length, so the client cannot compare an announced length
  // with the listed size beforehand. It has to find an excess by counting the bytes as they come
  // in.
  route.chunked = true;
  route.chunk_size = 1000;
  return route;
}

// Gives each test its own game folder, staging folder and server. The usual order is Publish, then
// Check, then a download function, because Check reads the list that Publish has just put on the
// server. The comparison in TearDown also covers the tests of the derived fixture.
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHttp();
    // The second value is how long a transfer may stand still. One second lets the stall cases end
    // quickly while their server waits for five. The setting is not tied to the fixture object, so
    // TearDown has to reset it for the tests that follow.
    SetHttpTimeoutsForTesting({std::chrono::milliseconds(5000), std::chrono::milliseconds(1000)});
    game = dir / "game";
    staging = dir / "staging";
    WriteFile(game + "/" + kProgram, "MZ old program");
    WriteFile(game + "/update-files.txt", "version 1.0.0\n");
    // Taken once the old program and manifest are in place and before the test body runs, so any
    // difference found in TearDown was caused by the test.
    game_before = Snapshot(game);
    server = std::make_unique<ReleaseServer>();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the server
    // without asking whether it started.
    ASSERT_TRUE(server->Started()) << server->StartError();
  }
  void TearDown() override {
    SetHttpTimeoutsForTesting({});
    // TearDown runs after a failed test body too, so damage to the game folder is reported even
    // when another expectation has already failed.
    EXPECT_EQ(Snapshot(game), game_before) << "the game folder changed";
  }

  // Builds a new config on each call, so a test can change its copy without affecting later calls.
  // The log hook captures the fixture, so a config must not outlive it, and lines from the check
  // and from the download end up in the same vector.
  UpdaterConfig Config() {
    UpdaterConfig config;
    config.repo = kRepo;
    config.current_version = "1.0.0";
    config.api_base = server->Url("/api");
    config.game_folder = game;
    config.program_file = kProgram;
    config.temp_dir = staging;
    config.log = [this](const std::string& line) { log.push_back(line); };
    return config;
  }

  std::string Zip(const std::vector<ZipEntry>& entries) {
    // The zip is built outside the staging folder and removed once its bytes are read, so it never
    // shows up in the staging listings and the next call can use the same path.
    std::string path = dir / "build.zip";
    EXPECT_TRUE(MakeZip(path, entries));
    std::string bytes = ReadFile(path);
    fs::remove(path);
    return bytes;
  }

  // A checksum list made by sha256sum over the archive (under its asset name) and one more file.
  std::string SumsFor(const std::string& archive, bool binary) {
    std::string folder = dir / "publish";
    // The file is stored under the asset name because a checksum line carries the name of its
    // file, and the updater finds the digest by that name. The notes file adds a line that the
    // lookup has to pass over.
    WriteFile(folder + "/" + kAsset, archive);
    WriteFile(folder + "/notes.txt", "release notes");
    std::string sums = test::Sha256SumsOf(folder, {"notes.txt", kAsset}, binary);
    EXPECT_NE(sums, "");
    fs::remove_all(folder);
    return sums;
  }

  // Publishes release 1.2.0 with `archive` on the server. `sums` is served as the checksum list unless it is
  // absent (no list in the release); `listed_size` is the asset's size in the list (the real one by default).
  void Publish(const std::string& archive, std::optional<std::string> sums,
               std::optional<std::string> listed_size = std::nullopt, std::vector<Route> extra = {}) {
    test::FakeRelease release;
    release.tag = "v1.2.0";
    release.html_url = "https://releases.invalid/tobble/v1.2.0";
    // An override changes just the size written in the release list. The archive route still
    // serves the real bytes, and this disagreement is what the size cases test.
    release.assets.push_back({kAsset, server->Url(kArchivePath), listed_size.value_or(std::to_string(archive.size()))});
    if (sums) release.assets.push_back({"SHA256SUMS.txt", server->Url(kSumsPath), std::to_string(sums->size())});
    Route list = Route::Body(kListPath, test::ReleaseListJson({release}));
    list.query = "per_page=20";
    // The extra routes go in first because an earlier route answers before a later one for the
    // same path. A failing route for kArchivePath thus hides the good one added below it.
    std::vector<Route> routes = std::move(extra);
    routes.push_back(list);
    routes.push_back(Route::Body(kArchivePath, archive));
    if (sums) routes.push_back(Route::Body(kSumsPath, *sums));
    server->SetRoutes(routes);
  }

  // The release as the real check finds it.
  ReleaseInfo Check() {
    // Uses the fixture's task, so a test that cancels must set the flag after this call. EXPECT is
    // used because gtest's ASSERT macros work only in functions that return void. If no release is
    // found, the fallback avoids reading an empty optional and the test goes on with a blank
    // ReleaseInfo.
    UpdateCheckResult out;
    EXPECT_EQ(RunUpdateCheck(task, Config(), "stable", false, &out), "");
    EXPECT_TRUE(out.release.has_value());
    return out.release.value_or(ReleaseInfo{});
  }

  std::vector<std::string> RequestedPaths() {
    // Paths come in the order the server received them and pile up until ClearRequests is called.
    // The query is left out, so the list request appears as plain kListPath.
    std::vector<std::string> paths;
    for (const auto& request : server->Requests()) paths.push_back(request.path);
    return paths;
  }

  // The name under which DownloadAndUnpack keeps the archive in the staging folder. While the
  // bytes arrive they go to a neighbour with ".part" added, which must be gone afterwards whatever
  // the outcome.
  std::string Archive() const { return staging + "/update.zip"; }

  TempDir dir;
  std::string game;
  std::string staging;
  std::map<std::string, std::string> game_before;
  std::unique_ptr<ReleaseServer> server;
  std::vector<std::string> log;
  // One task serves all calls of a test, so its status, counters and cancel flag carry over from
  // one call to the next.
  Task task;
};

TEST_F(DownloadTest, APublishedReleaseIsFoundDownloadedVerifiedAndUnpacked) {
  // sha256sum puts two spaces between digest and name in text mode, and a space and an asterisk in
  // binary mode. Both forms have to lead to the same digest for the asset.
  for (bool binary_sums : {false, true}) {
    SCOPED_TRACE(binary_sums ? "sha256sum -b" : "sha256sum -t");
    // The second pass publishes the same content again. Without this removal it would reuse the
    // archive kept by the first pass, and the expected request for kArchivePath would not come.
    fs::remove_all(staging);
    server->ClearRequests();
    log.clear();
    const std::string archive = Zip(PortRelease());
    Publish(archive, SumsFor(archive, binary_sums));

    ReleaseInfo release = Check();
    EXPECT_EQ(release.version, "1.2.0");
    EXPECT_EQ(release.size, archive.size());
    std::string root;
    ASSERT_EQ(DownloadAndUnpack(task, Config(), release, staging, root), "");

    EXPECT_EQ(root, staging + "/files/TobblePort-1.2.0");
    EXPECT_EQ(ListFiles(root), (std::vector<std::string>{kProgram, "data/levels.bin", "update-files.txt"}));
    EXPECT_EQ(ReadFile(root + "/" + kProgram), "MZ new program");
    EXPECT_EQ(ReadFile(root + "/data/levels.bin"), test::RandomBytes(5000, 7));
    EXPECT_EQ(ReadFile(Archive()), archive);
    EXPECT_FALSE(Exists(Archive() + ".part"));
    EXPECT_EQ(task.Status(), "Unpacking the update");
    // The checksum list is asked for before the archive: the digest has to be known first to
    // decide whether a kept archive can be used instead of a download.
    EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{kListPath, kSumsPath, kArchivePath}));

    // A second try uses the checked archive it kept: the checksum list is asked for, the archive is not,
    // and the archive on disk is left exactly as it was.
    WriteFile(staging + "/files/stray.txt", "from the first try");
    // Dated 30 hours back so that rewriting the file would show in its time even if the bytes
    // written were the same.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(30);
    fs::last_write_time(Archive(), old_time);
    log.clear();
    ASSERT_EQ(DownloadAndUnpack(task, Config(), release, staging, root), "");
    // The requests were not cleared between the two tries, so the first three paths belong to the
    // first try and only the last kSumsPath to the second.
    EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{kListPath, kSumsPath, kArchivePath, kSumsPath}));
    EXPECT_EQ(log, std::vector<std::string>{"update: using the checked download from an earlier try"});
    EXPECT_EQ(fs::last_write_time(Archive()), old_time);
    // The files folder is emptied before unpacking. Otherwise a leftover from an earlier try would
    // lie beside the new release and could pass for a part of it.
    EXPECT_FALSE(Exists(staging + "/files/stray.txt"));
    EXPECT_EQ(ReadFile(root + "/" + kProgram), "MZ new program");
  }
}

TEST_F(DownloadTest, DownloadCheckedLeavesTheTaskAtTheCheck) {
  const std::string archive = Zip(PortRelease());
  Publish(archive, SumsFor(archive, false));
  ReleaseInfo release = Check();
  std::string body;
  // Starts as true so that the later expectation proves the call wrote false. The empty path in
  // the call means there is no kept archive to look at, and the archive comes back in body.
  bool reused = true;
  EXPECT_EQ(DownloadChecked(task, Config(), release, "", body, &reused), "");
  EXPECT_EQ(body, archive);
  EXPECT_FALSE(reused);
  EXPECT_EQ(task.Status(), "Checking the download");
  // The counters have left the transfer behind: done is back at 0 instead of standing at the
  // archive's size, and total is -1.
  EXPECT_EQ(task.done.load(), 0);
  EXPECT_EQ(task.total.load(), -1);

  std::string error;
  std::optional<std::string> digest = ExpectedSha256(task, Config(), release, error);
  ASSERT_TRUE(digest.has_value());
  // Comparing with a digest computed here from the served bytes also fixes the text form: what is
  // read from the list must match Sha256OfBytes character for character, with no file name or
  // spaces left on it.
  EXPECT_EQ(*digest, Sha256OfBytes(archive.data(), archive.size()));
}

TEST_F(DownloadTest, AReleaseWithoutAChecksumListIsCheckedBySizeAndNeverReused) {
  const std::string archive = Zip(PortRelease());
  Publish(archive, std::nullopt);
  ReleaseInfo release = Check();
  EXPECT_EQ(release.sha256sums_url, "");
  std::string root;
  ASSERT_EQ(DownloadAndUnpack(task, Config(), release, staging, root), "");
  EXPECT_EQ(log.back(), "update: the release has no SHA256SUMS.txt: only its size is checked");
  // The update.zip kept by the first call has the right size, but size alone does not show that it
  // is this release's archive. Without a digest it is not reused, which is why kArchivePath
  // appears twice below.
  ASSERT_EQ(DownloadAndUnpack(task, Config(), release, staging, root), "");
  EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{kListPath, kArchivePath, kArchivePath}));
}

TEST_F(DownloadTest, AKeptArchiveThatNoLongerMatchesIsDownloadedAgain) {
  const std::string archive = Zip(PortRelease());
  Publish(archive, SumsFor(archive, false));
  ReleaseInfo release = Check();
  struct Case {
    const char* name;
    std::string kept;
  };
  // The first kept file is a valid zip with other content. The second has exactly the listed size,
  // so a size comparison would accept it and only the digest tells it apart.
  const Case cases[] = {
      {"another release's archive", Zip({ZipEntry::File(kProgram, "older")})},
      {"same size, other bytes", std::string(archive.size(), 'x')},
  };
  for (const Case& c : cases) {
    WriteFile(Archive(), c.kept);
    // Cleared in each round so that the list request made by Check, or the downloads of the round
    // before, do not mix with the paths expected below.
    server->ClearRequests();
    std::string root;
    ASSERT_EQ(DownloadAndUnpack(task, Config(), release, staging, root), "") << c.name;
    EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{kSumsPath, kArchivePath})) << c.name;
    EXPECT_EQ(ReadFile(Archive()), archive) << c.name;
  }
  // A folder where the archive was kept is never taken for it.
  fs::remove(Archive());
  fs::create_directories(Archive());
  std::string body;
  EXPECT_EQ(DownloadChecked(task, Config(), release, Archive(), body), "");
  EXPECT_EQ(body, archive);
}

TEST_F(DownloadTest, AListedSizeOfZeroSkipsTheSizeCheck) {
  const std::string archive = Zip(PortRelease());
  // With no checksum list either, nothing is left to compare the archive with. A listed size of 0
  // counts as not known, not as a promise of an empty archive, so the download is accepted as it
  // arrives.
  Publish(archive, std::nullopt, "0");
  ReleaseInfo release = Check();
  EXPECT_EQ(release.size, 0u);
  std::string root;
  EXPECT_EQ(DownloadAndUnpack(task, Config(), release, staging, root), "");
  EXPECT_EQ(ReadFile(Archive()), archive);
}

TEST_F(DownloadTest, EveryFailedCheckChangesNothing) {
  const std::string archive = Zip(PortRelease());
  const std::string sums = SumsFor(archive, false);
  // A SHA-256 digest is 32 bytes, or 64 hex digits, so this is a well-formed digest. The case
  // therefore fails at the comparison and not while the list is being read.
  std::string other_digest(64, 'a');
  struct Case {
    const char* name;
    std::optional<std::string> sums;
    std::optional<std::string> listed_size;
    std::vector<Route> override_routes;  // answer before the release's own routes
    std::string expected;
    std::string expected_log;  // the last log line; "" when not checked
  };
  const Route truncated = ArchiveCutShort(archive);
  const Route stalled = ArchiveThatStalls(archive);
  const Route chunked = ArchiveInChunks(archive);
  Route lying = Route::Body(kArchivePath, archive);
  // The case that uses this route also lists the size as 100 bytes more, so the announced and
  // listed lengths agree and neither can reject the archive at the start. The transfer then ends
  // 100 bytes short and counts as interrupted, not as a failed check.
  lying.content_length = static_cast<std::int64_t>(archive.size() + 100);
  // Take an archive of 6000 bytes listed as 5999. With a length announced, the log names the full
  // 6000 bytes. Sent in chunks, the client knows only that it has gone past the listed size, so
  // the log says "more than 5999 bytes". The last string is left empty where the returned sentence
  // already tells the cause.
  const std::vector<Case> cases = {
      {"listed size larger than the archive", sums, std::to_string(archive.size() + 1), {}, kFailedCheck,
       "update: the download is " + std::to_string(archive.size()) + " bytes, the release lists " +
           std::to_string(archive.size() + 1)},
      {"listed size smaller than the archive", sums, std::to_string(archive.size() - 1), {}, kFailedCheck,
       "update: the download is " + std::to_string(archive.size()) + " bytes, the release lists " +
           std::to_string(archive.size() - 1)},
      {"listed size smaller than an archive sent in chunks", sums, std::to_string(archive.size() - 1), {chunked},
       kFailedCheck,
       "update: the download is more than " + std::to_string(archive.size() - 1) + " bytes, the release lists " +
           std::to_string(archive.size() - 1)},
      {"another digest", other_digest + "  " + kAsset + "\n", std::nullopt, {}, kFailedCheck,
       "update: the download's sha256 does not match SHA256SUMS.txt"},
      {"no line for the asset", other_digest + "  Other-windows-x64.zip\n", std::nullopt, {}, kFailedCheck,
       std::string("update: SHA256SUMS.txt has no line for ") + kAsset},
      {"an empty checksum list", "", std::nullopt, {}, kFailedCheck,
       std::string("update: SHA256SUMS.txt has no line for ") + kAsset},
      {"no checksum list at its address", sums, std::nullopt, {Route::Status(kSumsPath, 404)},
       "The server answered 404.", ""},
      {"no archive at its address", sums, std::nullopt, {Route::Status(kArchivePath, 404)},
       "The server answered 404.", ""},
      {"a server error for the archive", sums, std::nullopt, {Route::Status(kArchivePath, 503)},
       "The server answered 503.", ""},
      {"an archive cut short", sums, std::nullopt, {truncated}, kInterrupted, ""},
      {"an archive that stalls", sums, std::nullopt, {stalled}, kInterrupted, ""},
      {"a length that promises more", sums, std::to_string(archive.size() + 100), {lying}, kInterrupted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a staging folder, so nothing kept by an earlier one can be reused
    // or counted among the leftovers.
    fs::remove_all(staging);
    log.clear();
    Publish(archive, c.sums, c.listed_size, c.override_routes);
    ReleaseInfo release = Check();
    // Filled beforehand to show that a failed call clears it. A caller must not be left with a
    // root from an earlier try.
    std::string root = "before";
    EXPECT_EQ(DownloadAndUnpack(task, Config(), release, staging, root), c.expected);
    EXPECT_EQ(root, "");
    if (!c.expected_log.empty()) {
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back(), c.expected_log);
    }
    // Nothing was saved, and nothing was unpacked.
    EXPECT_FALSE(Exists(Archive()));
    EXPECT_FALSE(Exists(Archive() + ".part"));
    EXPECT_EQ(ListFiles(staging), std::vector<std::string>{});
  }
}

TEST_F(DownloadTest, ACancelledDownloadWritesNothing) {
  const std::string archive = Zip(PortRelease());
  Publish(archive, std::nullopt);
  ReleaseInfo release = Check();
  // Set after Check, which uses the same task and has to succeed. The download then starts with
  // the flag already raised and must stop before it makes a file.
  task.cancel = true;
  std::string root;
  EXPECT_EQ(DownloadAndUnpack(task, Config(), release, staging, root), "Cancelled.");
  EXPECT_FALSE(Exists(Archive()));
  EXPECT_EQ(ListFiles(staging), std::vector<std::string>{});

  // An archive kept from an earlier try is not written either.
  WriteFile(Archive(), "kept from an earlier try");
  // The flag is still raised from above. This call shows that stopping neither deletes nor
  // replaces an archive that was there before.
  EXPECT_EQ(DownloadAndUnpack(task, Config(), release, staging, root), "Cancelled.");
  EXPECT_EQ(ReadFile(Archive()), "kept from an earlier try");
  EXPECT_EQ(ListFiles(staging), std::vector<std::string>{"update.zip"});
}

// The archive is written to its file as it arrives; a kept archive is replaced only by one that arrived whole
// and passed both checks, never by a half-written or unchecked one.
TEST_F(DownloadTest, OnlyACheckedDownloadReplacesTheKeptArchive) {
  const std::string archive = Zip(PortRelease());
  const std::string sums = SumsFor(archive, false);
  const Route truncated = ArchiveCutShort(archive);
  const Route stalled = ArchiveThatStalls(archive);
  const Route chunked = ArchiveInChunks(archive);
  struct Case {
    const char* name;
    std::optional<std::string> sums;
    std::optional<std::string> listed_size;
    std::vector<Route> override_routes;
    std::string expected;
  };
  // The order matters at the end. The last two rows succeed, and the expectations after the loop
  // read the task as the final row leaves it, with the new archive in place for the reuse check.
  const std::vector<Case> cases = {
      {"another digest", std::string(64, 'b') + "  " + kAsset + "\n", std::nullopt, {}, kFailedCheck},
      {"another size", sums, std::to_string(archive.size() + 1), {}, kFailedCheck},
      {"longer than listed, in chunks", sums, std::to_string(archive.size() - 1), {chunked}, kFailedCheck},
      {"cut short", sums, std::nullopt, {truncated}, kInterrupted},
      {"stalled", sums, std::nullopt, {stalled}, kInterrupted},
      {"a server error", sums, std::nullopt, {Route::Status(kArchivePath, 500)}, "The server answered 500."},
      {"checked, in chunks", sums, std::nullopt, {chunked}, ""},
      {"checked by size alone", std::nullopt, std::nullopt, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each row because a successful one replaces it. Its text matches neither
    // digest nor size of the release, so it cannot be reused and each row has to go to the server.
    WriteFile(Archive(), "kept from an earlier try");
    Publish(archive, c.sums, c.listed_size, c.override_routes);
    ReleaseInfo release = Check();
    bool reused = true;
    EXPECT_EQ(DownloadCheckedToFile(task, Config(), release, Archive(), &reused), c.expected);
    EXPECT_FALSE(reused);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing a whole binary archive. An empty
    // expected sentence means success, so the new archive must be there; otherwise the old text
    // must have survived.
    EXPECT_TRUE(ReadFile(Archive()) == (c.expected.empty() ? archive : "kept from an earlier try"));
    EXPECT_FALSE(Exists(Archive() + ".part"));
  }
  EXPECT_EQ(task.Status(), "Checking the download");
  EXPECT_EQ(task.done.load(), 0);
  EXPECT_EQ(task.total.load(), -1);

  // The archive now kept is used where it lies.
  Publish(archive, sums);
  ReleaseInfo release = Check();
  server->ClearRequests();
  bool reused = false;
  EXPECT_EQ(DownloadCheckedToFile(task, Config(), release, Archive(), &reused), "");
  EXPECT_TRUE(reused);
  EXPECT_EQ(RequestedPaths(), std::vector<std::string>{kSumsPath});
  EXPECT_TRUE(ReadFile(Archive()) == archive);
}

TEST_F(DownloadTest, ADownloadCancelledPartWayKeepsTheKeptArchive) {
  // 1 << 20 is 1048576 bytes, so the stall at 300000 comes with less than a third sent. Random
  // bytes will do as an archive because DownloadCheckedToFile does not unpack, and without a
  // checksum list no digest is needed.
  const std::string archive = test::RandomBytes(1 << 20, 21);
  Route slow = Route::Body(kArchivePath, archive);
  slow.stall_at = 300000;
  slow.stall_seconds = 30;
  Publish(archive, std::nullopt, std::nullopt, {slow});
  ReleaseInfo release = Check();
  // A stall would end the download long before this; the cancel must come first.
  SetHttpTimeoutsForTesting({std::chrono::milliseconds(5000), std::chrono::milliseconds(20000)});
  WriteFile(Archive(), "kept from an earlier try");

  std::atomic<bool> finished{false};
  // Waits until the 300000 bytes before the stall have been counted, so the cancel arrives while
  // the transfer stands still. The finished flag covers a download that returns early: without it
  // the loop would go on for ever and join would never return.
  std::thread canceller([&] {
    while (!finished.load() && task.done.load() < 300000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    task.cancel = true;
  });
  std::string error = DownloadCheckedToFile(task, Config(), release, Archive());
  finished = true;
  // The thread uses locals by reference, and destroying a std::thread that has not been joined
  // ends the program, so it is joined before any expectation is looked at.
  canceller.join();
  EXPECT_EQ(error, "Cancelled.");
  EXPECT_EQ(ReadFile(Archive()), "kept from an earlier try");
  EXPECT_FALSE(Exists(Archive() + ".part"));
}

TEST_F(DownloadTest, ArchivesThatCannotBeUnpackedSafelyAreRefused) {
  // The test never creates this folder. The absolute entry and one of the link entries name it, so
  // if it exists afterwards, something was written outside the staging folder.
  const std::string outside = dir / "outside";
  struct Case {
    const char* name;
    std::string archive;
    std::string expected;
  };
  // The archives with a bad entry also hold the program, so their refusal cannot come from a
  // missing program. The half zip keeps its first 2000 bytes: it begins like a real one but has
  // lost the directory that a zip stores at its end.
  const std::vector<Case> cases = {
      {"not a zip at all", test::RandomBytes(3000, 3), kCannotUnpack},
      {"a zip cut in half", Zip(PortRelease()).substr(0, 2000), kCannotUnpack},
      {"an entry climbing out",
       Zip({ZipEntry::File(kProgram, "MZ"), ZipEntry::File("../outside/evil.txt", "escaped")}), kCannotUnpack},
      {"an entry deeper that climbs out",
       Zip({ZipEntry::File(kProgram, "MZ"), ZipEntry::File("data/../../outside/evil.txt", "escaped")}),
       kCannotUnpack},
      {"an absolute entry", Zip({ZipEntry::File(kProgram, "MZ"), ZipEntry::File(outside + "/abs.txt", "escaped")}),
       kCannotUnpack},
      {"a link entry", Zip({ZipEntry::Link("data", outside), ZipEntry::File(kProgram, "MZ")}), kCannotUnpack},
      {"a link to a file", Zip({ZipEntry::File(kProgram, "MZ"), ZipEntry::Link("notes.txt", "/etc/hostname")}),
       kCannotUnpack},
      // The link leads into the game folder, which the fixture checks is left as it was.
      {"a file written through a link entry",
       Zip({ZipEntry::File(kProgram, "MZ"), ZipEntry::Link("data", game), ZipEntry::File("data/evil.txt", "escaped")}),
       kCannotUnpack},
      // The system's tar reads a backslash in a zip name as a folder separator.
      {"backslashes climbing out",
       Zip({ZipEntry::File(kProgram, "MZ"), ZipEntry::File("..\\outside\\evil.txt", "escaped")}), kCannotUnpack},
      {"a name with a line break", Zip({ZipEntry::File(kProgram, "MZ"), ZipEntry::File("a\nb.bin", "1")}),
       kCannotUnpack},
      {"no program inside", Zip({ZipEntry::File("readme.txt", "hello")}), kNoProgram},
      {"the program's name on a folder", Zip({ZipEntry::Folder(std::string(kProgram) + "/")}), kNoProgram},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(staging);
    // The checksum list is made from the bad archive itself, so size and digest both pass. What
    // refuses it is the unpacking or the search for the program.
    Publish(c.archive, SumsFor(c.archive, true));
    ReleaseInfo release = Check();
    std::string root;
    EXPECT_EQ(DownloadAndUnpack(task, Config(), release, staging, root), c.expected);
    EXPECT_EQ(root, "");
    EXPECT_FALSE(Exists(outside));
    EXPECT_FALSE(Exists(outside + "/evil.txt"));
    // The checked archive stays for the next try.
    EXPECT_EQ(ReadFile(Archive()), c.archive);
  }
}

TEST_F(DownloadTest, AFullDiskWhileSavingLeavesNothingBehind) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  const std::string mount_point = dir / "small-disk";
  fs::create_directories(mount_point);
  // The disk holds 256k, or 262144 bytes, while the archive carries 600000 random bytes that
  // hardly shrink. The write therefore runs out of space part way through.
  if (test::RunShell("mount -t tmpfs -o size=256k,mode=0700 tmpfs '" + mount_point + "' 2>/dev/null") != 0) {
    GTEST_SKIP() << "this system does not allow mounting a tmpfs";
  }
  // Unmounts however the test body ends. As a local object it is destroyed before the fixture, so
  // the disk is gone by the time the temporary folder around it is removed.
  struct Unmount {
    std::string path;
    ~Unmount() { test::RunShell("umount '" + path + "'"); }
  } unmount{mount_point};

  const std::string archive = Zip({ZipEntry::File(kProgram, "MZ"), ZipEntry::File("big.bin", test::RandomBytes(600000, 9))});
  Publish(archive, SumsFor(archive, false));
  ReleaseInfo release = Check();
  const std::string small_staging = mount_point + "/staging";
  UpdaterConfig config = Config();
  config.temp_dir = small_staging;
  // An older archive kept from another release goes as well.
  WriteFile(small_staging + "/update.zip", "an older archive");
  std::string root;
  EXPECT_EQ(DownloadAndUnpack(task, config, release, small_staging, root), kCannotSave);
  EXPECT_EQ(root, "");
  // Unlike a failed check or a broken transfer, which leave the kept archive alone, running out of
  // space costs the older archive as well.
  EXPECT_FALSE(Exists(small_staging + "/update.zip"));
  EXPECT_FALSE(Exists(small_staging + "/update.zip.part"));
  EXPECT_EQ(ListFiles(small_staging), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------------------
// The staging folder in the user's own temporary folder

// The shared temporary folder, the user's runtime folder and cache folder, each a folder of the test's.
class TempStagingTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    fs::create_directories(shared);
    tmpdir.emplace("TMPDIR", shared.c_str());
    fs::create_directories(runtime);
    // UpdateStagingDir accepts the runtime folder only if it is closed to others. A newly made
    // folder usually lets them read and enter, so the rights are set here to the owner's alone.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  }
  UpdaterConfig TempConfig() {
    UpdaterConfig config = Config();
    // With no folder configured, UpdateStagingDir picks one from the environment. That is the path
    // these tests are about.
    config.temp_dir.clear();
    return config;
  }

  // Members are initialised in the order they are declared, after the base class. The temporary
  // folder exists by then and the path strings are ready before the environment settings below
  // take their c_str(), so these lines must stay above them.
  const std::string shared = dir / "tmp";
  const std::string runtime = dir / "run-user";
  const std::string cache = dir / "cache";
  std::optional<test::ScopedEnv> tmpdir;
  test::ScopedEnv runtime_dir{"XDG_RUNTIME_DIR", runtime.c_str()};
  test::ScopedEnv cache_home{"XDG_CACHE_HOME", cache.c_str()};
};

TEST_F(TempStagingTest, TheFolderIsNamedAfterTheRepository) {
  struct Case {
    std::string repo;
    std::string name;
  };
  // The name is made from what follows the first slash, or from the whole text if there is none,
  // with bytes such as '-', '.' and '/' turned into '_'. So "a/b/c" gives "b/c" and then "b_c".
  // The replacement goes byte by byte: each accented letter is two bytes in UTF-8 and becomes two
  // underscores, giving "__t__" after the prefix.
  const Case cases[] = {
      {"example-owner/tobble-port", "qst_update_tobble_port"},
      {"Just.A.Name", "qst_update_Just_A_Name"},
      {"a/b/c", "qst_update_b_c"},
      {"owner/\xc3\xa9t\xc3\xa9", "qst_update___t__"},
      {"", "qst_update_"},
  };
  for (const Case& c : cases) {
    UpdaterConfig config = TempConfig();
    config.repo = c.repo;
    EXPECT_EQ(UpdateStagingDir(config), runtime + "/qst-launcher/" + c.name) << c.repo;
  }
  // A runtime folder others may enter is passed by for the cache folder.
  fs::permissions(runtime, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  EXPECT_EQ(UpdateStagingDir(TempConfig()), cache + "/qst-launcher/qst_update_tobble_port");

  UpdaterConfig config = TempConfig();
  config.temp_dir = dir / "elsewhere";
  // A configured folder is returned as it stands, without the launcher's folder or a name made
  // from the repository.
  EXPECT_EQ(UpdateStagingDir(config), dir / "elsewhere");
  EXPECT_FALSE(Exists(dir / "elsewhere"));  // only named, not made
  EXPECT_FALSE(Exists(runtime + "/qst-launcher"));
  EXPECT_FALSE(Exists(cache));
}

// A name taken in the shared temporary folder (any local user can take one) no longer blocks an update.
TEST_F(TempStagingTest, ANameTakenInTheSharedTemporaryFolderBlocksNothing) {
  const std::string archive = Zip(PortRelease());
  Publish(archive, SumsFor(archive, false));
  ReleaseInfo release = Check();
  WriteFile(shared + "/qst_update_tobble_port", "somebody else's");
  for (const std::string& parent : {runtime, cache}) {
    SCOPED_TRACE(parent);
    // Opening the runtime folder to everybody makes the second pass fall back to the cache folder.
    // The runtime pass has to come first, while that folder is still private.
    if (parent == cache) fs::permissions(runtime, fs::perms::all, fs::perm_options::replace);
    const std::string staging_dir = UpdateStagingDir(TempConfig());
    EXPECT_EQ(staging_dir, parent + "/qst-launcher/qst_update_tobble_port");
    std::string root;
    ASSERT_EQ(DownloadAndUnpack(task, TempConfig(), release, staging_dir, root), "");
    EXPECT_EQ(root, staging_dir + "/files/TobblePort-1.2.0");
    // The mask keeps the nine read, write and enter bits and drops special ones such as the sticky
    // bit, so the comparison asks for exactly the owner's three.
    EXPECT_EQ(fs::status(parent + "/qst-launcher").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(staging_dir).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  EXPECT_EQ(ReadFile(shared + "/qst_update_tobble_port"), "somebody else's");
}

TEST_F(TempStagingTest, TheFolderIsPrivateAndMustBeOurOwn) {
  const std::string archive = Zip(PortRelease());
  Publish(archive, SumsFor(archive, false));
  ReleaseInfo release = Check();
  const std::string staging_dir = UpdateStagingDir(TempConfig());
  std::string root;
  ASSERT_EQ(DownloadAndUnpack(task, TempConfig(), release, staging_dir, root), "");
  EXPECT_EQ(fs::status(staging_dir).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(root, staging_dir + "/files/TobblePort-1.2.0");

  // One left open to others is narrowed to its owner, and so is the launcher's folder above it.
  fs::permissions(staging_dir, fs::perms::all);
  fs::permissions(runtime + "/qst-launcher", fs::perms::all);
  // A folder of the right owner with rights that are too wide is repaired and used, while the
  // wrong kind of entry or another owner, tried below, is refused.
  ASSERT_EQ(DownloadAndUnpack(task, TempConfig(), release, staging_dir, root), "");
  EXPECT_EQ(fs::status(staging_dir).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(runtime + "/qst-launcher").permissions() & fs::perms::all, fs::perms::owner_all);

  // A link in its place is refused, and nothing reaches where it points.
  const std::string target = dir / "link-target";
  fs::create_directories(target);
  fs::remove_all(staging_dir);
  fs::create_directory_symlink(target, staging_dir);
  EXPECT_EQ(DownloadAndUnpack(task, TempConfig(), release, staging_dir, root),
            "The download folder is not safe to use, so nothing was changed.");
  EXPECT_EQ(ListFiles(target), std::vector<std::string>{});
  // The file listing above would not show an empty folder made behind the link. This check would.
  EXPECT_TRUE(fs::is_empty(target));

  // A plain file in its place is refused too, and so is a link in the launcher's folder's place.
  fs::remove(staging_dir);
  WriteFile(staging_dir, "not a folder");
  EXPECT_EQ(DownloadAndUnpack(task, TempConfig(), release, staging_dir, root),
            "The download folder is not safe to use, so nothing was changed.");
  fs::remove_all(runtime + "/qst-launcher");
  fs::create_directory_symlink(target, runtime + "/qst-launcher");
  EXPECT_EQ(DownloadAndUnpack(task, TempConfig(), release, staging_dir, root),
            "The download folder is not safe to use, so nothing was changed.");
  EXPECT_TRUE(fs::is_empty(target));
  // The link has to go, or create_directories below would build the staging folder inside the
  // link's target.
  fs::remove(runtime + "/qst-launcher");

  // The steps above have already run at this point, so without root just the ownership case is
  // left out.
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user can only be made as root";
  fs::create_directories(staging_dir);
  ASSERT_EQ(::chown(staging_dir.c_str(), 65534, 65534), 0);
  // Root can enter and write to another user's folder, so the refusal comes from looking at the
  // owner and not from a permission error.
  EXPECT_EQ(DownloadAndUnpack(task, TempConfig(), release, staging_dir, root),
            "The download folder is not safe to use, so nothing was changed.");
  EXPECT_TRUE(fs::is_empty(staging_dir));
}

// ---------------------------------------------------------------------------------------------------------
// Unpacking and the root

class UnpackTest : public ::testing::Test {
 protected:
  // UnpackZip needs a folder that already exists, and the listings must not contain files of an
  // earlier call, so the folder is removed and made again each time.
  std::string Unpacked() {
    std::string folder = dir / "files";
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
  }
  TempDir dir;
};

TEST_F(UnpackTest, UnpacksZipsMadeByZipfileAndByTar) {
  const std::string zip = dir / "python.zip";
  ASSERT_TRUE(MakeZip(zip, {ZipEntry::Folder("Top/"), ZipEntry::File("Top/a.txt", "alpha"),
                            ZipEntry::File("Top/sub/b.bin", test::RandomBytes(70000, 1)),
                            ZipEntry::File("Top/\xc3\xa9t\xc3\xa9.txt", "summer")}));
  std::string folder = Unpacked();
  EXPECT_EQ(UnpackZip(zip, folder), "");
  // The accented name comes last because its first byte, 0xC3, is greater than the 's' of "sub",
  // which is 0x73.
  EXPECT_EQ(ListFiles(folder), (std::vector<std::string>{"Top/a.txt", "Top/sub/b.bin", "Top/\xc3\xa9t\xc3\xa9.txt"}));
  EXPECT_EQ(ReadFile(folder + "/Top/sub/b.bin"), test::RandomBytes(70000, 1));

  // Packed by the system's tar from inside a folder, every name begins with "./".
  const std::string source = dir / "source";
  WriteFile(source + "/Prog.exe", "MZ");
  WriteFile(source + "/data/x.bin", "x");
  const std::string tar_zip = dir / "tar.zip";
  ASSERT_TRUE(test::ZipFolderWithTar(source, tar_zip));
  folder = Unpacked();
  EXPECT_EQ(UnpackZip(tar_zip, folder), "");
  // The leading "./" neither gets the archive refused as an unusual path nor shows up in the
  // resulting names.
  EXPECT_EQ(ListFiles(folder), (std::vector<std::string>{"Prog.exe", "data/x.bin"}));

  // An empty archive unpacks to nothing.
  const std::string empty = dir / "empty.zip";
  ASSERT_TRUE(MakeZip(empty, {}));
  EXPECT_EQ(UnpackZip(empty, Unpacked()), "");
}

TEST_F(UnpackTest, RefusesWhatItCannotUnpack) {
  EXPECT_EQ(UnpackZip(dir / "missing.zip", Unpacked()), kCannotUnpack);
  const std::string zip = dir / "ok.zip";
  ASSERT_TRUE(MakeZip(zip, {ZipEntry::File("a.txt", "alpha")}));
  // The archive is good here. What fails is the target, because UnpackZip does not create a
  // missing folder.
  EXPECT_EQ(UnpackZip(zip, dir / "no-such-folder"), kCannotUnpack);

  // A hard link is a link too: the system's tar reads tar archives whatever their name.
  const std::string source = dir / "hard";
  WriteFile(source + "/one.txt", "shared");
  // Both names now lead to the same file, so tar stores the second as a link entry pointing at the
  // first instead of storing the content twice.
  ASSERT_EQ(::link((source + "/one.txt").c_str(), (source + "/two.txt").c_str()), 0);
  const std::string tar = dir / "hard.zip";
  ASSERT_EQ(test::RunShell("cd '" + source + "' && bsdtar --format ustar -cf '" + tar + "' one.txt two.txt"), 0);
  EXPECT_EQ(UnpackZip(tar, Unpacked()), kCannotUnpack);
}

TEST(FindUpdateRootTest, TheShallowestProgramDecides) {
  struct Case {
    const char* name;
    std::vector<std::string> files;    // relative paths of regular files
    std::vector<std::string> folders;  // empty folders
    std::string program_file;
    std::string expected;  // relative to the files folder; "." for the folder itself; "-" for none
  };
  // With a program named, the match nearest the top gives the root and no match gives none.
  // Without one, the nearest manifest decides, so "A/update-files.txt" wins over
  // "A/B/update-files.txt" and gives A. Failing that, a single top folder is the root, and in the
  // remaining cases the files folder itself, even when it is empty.
  const std::vector<Case> cases = {
      {"at the top and in a subfolder", {"sub/Prog.exe", "Prog.exe"}, {}, "Prog.exe", "."},
      {"inside one top folder", {"Top/sub/Prog.exe", "Top/Prog.exe", "Top/data.bin"}, {}, "Prog.exe", "Top"},
      {"letter case is ignored", {"Pkg/PROG.EXE"}, {}, "prog.exe", "Pkg"},
      {"a folder of that name is no program", {"x.txt"}, {"Prog.exe"}, "Prog.exe", "-"},
      {"the program is missing", {"Top/readme.txt"}, {}, "Prog.exe", "-"},
      {"the manifest when no program is named", {"A/B/update-files.txt", "A/update-files.txt"}, {}, "", "A"},
      {"one top folder without a manifest", {"Top/a.txt", "Top/b/c.txt"}, {}, "", "Top"},
      {"two top entries without a manifest", {"Top/a.txt", "b.txt"}, {}, "", "."},
      {"one top file without a manifest", {"a.txt"}, {}, "", "."},
      {"nothing at all", {}, {}, "", "."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string files = dir / "files";
    fs::create_directories(files);
    for (const std::string& path : c.files) WriteFile(files + "/" + path, "x");
    for (const std::string& path : c.folders) fs::create_directories(files + "/" + path);
    UpdaterConfig config;
    config.program_file = c.program_file;
    std::string expected = c.expected == "-" ? "" : (c.expected == "." ? files : files + "/" + c.expected);
    EXPECT_EQ(FindUpdateRoot(files, config), expected) << c.name;
  }
}

TEST(FindUpdateRootTest, LinksAreNeitherProgramsNorRoots) {
  TempDir dir;
  const std::string files = dir / "files";
  WriteFile(dir / "elsewhere/Prog.exe", "MZ");
  fs::create_directories(files);
  // Both links lead to a real program outside the files folder. Following either would give a root
  // whose program was not part of the unpacked archive.
  fs::create_directory_symlink(dir / "elsewhere", files + "/Linked");
  fs::create_symlink(dir / "elsewhere/Prog.exe", files + "/Prog.exe");
  UpdaterConfig config;
  config.program_file = "Prog.exe";
  EXPECT_EQ(FindUpdateRoot(files, config), "");
  config.program_file.clear();
  fs::remove(files + "/Prog.exe");
  EXPECT_EQ(FindUpdateRoot(files, config), files);  // a single linked folder is not taken as the top folder
}

// ---------------------------------------------------------------------------------------------------------
// The hooks and small helpers

TEST(FetchUrlTest, TheHookReplacesTheNetworkAndIsStillBounded) {
  UpdaterConfig config;
  std::vector<std::string> asked;
  Task task;
  config.fetch = [&](const std::string& url, std::string& body, Task* given) {
    asked.push_back(url);
    // The hook must be given the caller's own task, since that is what lets it report progress or
    // notice a cancel.
    EXPECT_EQ(given, &task);
    body = "twelve bytes";
    return std::string();
  };
  std::string body;
  EXPECT_EQ(FetchUrl(config, "https://anywhere.invalid/x", body, &task), "");
  EXPECT_EQ(body, "twelve bytes");
  // The text is 12 bytes and the limit 11, so it is one byte too long. The limit is applied to
  // what the hook delivered: the hook is still called, but its body is cleared and the sentence
  // for a broken transfer comes back.
  EXPECT_EQ(FetchUrl(config, "https://anywhere.invalid/y", body, &task, 11), kInterrupted);
  EXPECT_EQ(body, "");
  EXPECT_EQ(asked, (std::vector<std::string>{"https://anywhere.invalid/x", "https://anywhere.invalid/y"}));

  config.fetch = [](const std::string&, std::string&, Task*) { return std::string("The server answered 418."); };
  // A sentence from the hook is passed on unchanged, and the task pointer may be null.
  EXPECT_EQ(FetchUrl(config, "https://anywhere.invalid/z", body, nullptr), "The server answered 418.");
}

// An archive longer than the release lists fails its check, also when a fetch hook brings it.
TEST(DownloadCheckedTest, AnArchiveLongerThanListedFailsItsCheck) {
  UpdaterConfig config;
  std::vector<std::string> log;
  config.log = [&](const std::string& line) { log.push_back(line); };
  config.fetch = [](const std::string&, std::string& body, Task*) {
    body = "fourteen bytes";
    return std::string();
  };
  ReleaseInfo release;
  release.version = "1.2.0";
  release.asset_name = kAsset;
  release.download_url = "https://anywhere.invalid/archive.zip";
  // The hook delivers 14 bytes, one more than this. No address for a checksum list is set, so the
  // size comparison is what must fail. The hook hands over the whole body at once, so the log can
  // name the exact length.
  release.size = 13;
  Task task;
  std::string body;
  EXPECT_EQ(DownloadChecked(task, config, release, "", body), kFailedCheck);
  EXPECT_EQ(log.back(), "update: the download is 14 bytes, the release lists 13");
  EXPECT_EQ(task.Status(), "Checking the download");
}

TEST(DownloadAndUnpackTest, TheUnpackHookReplacesTheTool) {
  TempDir dir;
  // No real unpacker could open this, so a successful result shows that the hook did the work. Its
  // length is used as the listed size below, which lets it pass the check before unpacking.
  const std::string archive_bytes = "not even a zip";
  UpdaterConfig config;
  config.temp_dir = dir / "staging";
  config.program_file = "Prog.exe";
  config.fetch = [&](const std::string& url, std::string& body, Task*) {
    body = archive_bytes;
    return std::string();
  };
  std::vector<std::pair<std::string, std::string>> unpacked;
  config.unpack = [&](const std::string& archive, const std::string& folder) {
    unpacked.emplace_back(archive, folder);
    WriteFile(folder + "/Prog.exe", "MZ");
    return std::string();
  };
  ReleaseInfo release;
  release.version = "2.0";
  release.asset_name = "x-linux-x64.zip";
  release.download_url = "https://downloads.invalid/x.zip";
  release.size = archive_bytes.size();
  Task task;
  std::string root;
  EXPECT_EQ(DownloadAndUnpack(task, config, release, config.temp_dir, root), "");
  // The hook puts the program directly into the files folder, so that folder itself is the root
  // and not one below it.
  EXPECT_EQ(root, config.temp_dir + "/files");
  ASSERT_EQ(unpacked.size(), 1u);
  EXPECT_EQ(unpacked[0].first, config.temp_dir + "/update.zip");
  EXPECT_EQ(unpacked[0].second, config.temp_dir + "/files");

  config.unpack = [](const std::string&, const std::string&) { return std::string("The hook said no."); };
  // The hook's own sentence reaches the caller as it is, instead of being replaced by the general
  // one for archives that cannot be unpacked.
  EXPECT_EQ(DownloadAndUnpack(task, config, release, config.temp_dir, root), "The hook said no.");

  // A staging folder without a name is never taken for the top of the file system.
  EXPECT_EQ(DownloadAndUnpack(task, config, release, "", root),
            "The download folder is not safe to use, so nothing was changed.");
}

TEST(ReadWholeFileTest, ReadsRegularFilesOnly) {
  TempDir dir;
  const std::string bytes = test::RandomBytes(200000, 5);
  WriteFile(dir / "file.bin", bytes);
  EXPECT_EQ(ReadWholeFile(dir / "file.bin"), bytes);
  // Without the ok pointer a failure looks just like an empty file. Callers that have to tell the
  // two apart need the form with a limit, tested next.
  EXPECT_EQ(ReadWholeFile(dir / "missing.bin"), "");
  EXPECT_EQ(ReadWholeFile(dir.path()), "");
  // A FIFO would block a reader that opened it.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadWholeFile(dir / "fifo"), "");
}

TEST(ReadWholeFileTest, ALimitAndAnEmptyFileToldFromAFailure) {
  TempDir dir;
  const std::string bytes = test::RandomBytes(200000, 6);
  WriteFile(dir / "file.bin", bytes);
  WriteFile(dir / "empty.bin", "");
  struct Case {
    std::string path;
    std::uint64_t limit;
    bool ok;
    std::string bytes;
  };
  // The limit is inclusive: 200000 bytes pass with a limit of 200000 and fail with 199999. A file
  // that is too long yields no bytes at all instead of its beginning. An empty file passes even
  // with a limit of 0, so an empty result with ok set is a real answer.
  const Case cases[] = {
      {dir / "file.bin", bytes.size(), true, bytes},
      {dir / "file.bin", bytes.size() - 1, false, ""},  // one byte over, in the middle of a read
      {dir / "file.bin", 10, false, ""},
      {dir / "empty.bin", 0, true, ""},
      {dir / "missing.bin", 100, false, ""},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so a call that leaves the flag untouched fails
    // the comparison.
    bool ok = !c.ok;
    EXPECT_EQ(ReadWholeFile(c.path, c.limit, &ok), c.bytes) << c.path << " " << c.limit;
    EXPECT_EQ(ok, c.ok) << c.path << " " << c.limit;
  }
}

}  // namespace
}  // namespace qst
