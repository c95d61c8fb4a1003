// The projects' worker against the loopback release server: the catalogue's information and pictures fetched and
// cached, read back from the cache offline, asked for again after a day (the clock moved by the test), and never
// lost to a refused answer, a damaged file or a full disk. The catalogue's rows get names of this test process, so
// that their cache files are its own.
#include "update/projects.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/hub_config.h"
#include "support/file_size_limit.h"
#include "support/picture_builder.h"
#include "support/release_server.h"
#include "support/temp_dir.h"
#include "update/http_client.h"

namespace qst::hub {
namespace {

using test::Exists;
using test::ReadFile;
using test::ReleaseServer;
using test::Route;
using test::WriteFile;

// The pictures uploaded, as (width, height); each gets the next texture name.
std::vector<std::pair<int, int>>& Uploads() {
  static std::vector<std::pair<int, int>> uploads;
  return uploads;
}

Texture RecordTexture(int width, int height, const unsigned char*) {
  Uploads().emplace_back(width, height);
  return Texture{static_cast<unsigned int>(Uploads().size()), width, height};
}

// The clock the cache's age is measured against, moved by the test.
Projects::Clock::duration g_clock_offset{};
Projects::Clock::time_point MovedClock() { return Projects::Clock::now() + g_clock_offset; }

std::string Answer(const std::string& repo, const std::string& description, int stars) {
  return R"({"id":1,"full_name":"Quarrystone/)" + repo + R"(","description":")" + description +
         R"(","pushed_at":"2025-03-07T10:00:00Z","stargazers_count":)" + std::to_string(stars) + "}";
}

class ProjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHttp();
    SetHttpTimeoutsForTesting({std::chrono::milliseconds(5000), std::chrono::milliseconds(2000)});
    saved_ = GetHubConfig();
    g_clock_offset = {};
    Uploads().clear();
    const std::string stem = "projects_test_" + std::to_string(::getpid()) + "_";
    for (int k = 0; k < 3; ++k) repos_.push_back(stem + std::to_string(k));
    card_path_ = "pictures.gridvault.example/grid/" + repos_[0] + ".png";
    hero_path_ = "pictures.gridvault.example/hero/" + repos_[0] + ".png";
    bare_path_ = "pictures.gridvault.example/grid/" + repos_[1];  // an address without any '.' in its name
    addresses_ = {"https://" + card_path_, "https://" + hero_path_, "https://" + bare_path_};
    // Row 0 has both pictures, row 1 a card whose address has no extension, row 2 none.
    GetHubConfig().projects = {
        {"Gorlath Diroduredi", "Quarrystone", repos_[0].c_str(), addresses_[0].c_str(), addresses_[1].c_str(), true},
        {"Second", "Quarrystone", repos_[1].c_str(), addresses_[2].c_str(), "", false},
        {"Third", "Quarrystone", repos_[2].c_str(), "", "", false},
    };
    RemoveCache();
    ASSERT_TRUE(server_.Started()) << server_.StartError();
  }

  void TearDown() override {
    RemoveCache();
    GetHubConfig() = saved_;
    SetHttpTimeoutsForTesting({});
  }

  void RemoveCache() {
    for (const std::string& repo : repos_) {
      for (const char* suffix : {".json", ".json.part", "_card.png", "_hero.png", "_card.img"}) {
        std::filesystem::remove(ProjectsCacheDir() + "/" + repo + suffix);
      }
    }
  }

  std::string Cached(int row, const char* suffix) const { return ProjectsCacheDir() + "/" + repos_[row] + suffix; }
  std::string InfoPath(int row) const { return "/repos/Quarrystone/" + repos_[row]; }

  // Every row's answer and the three pictures.
  std::vector<Route> Serving(const std::string& description = "A port.") {
    std::vector<Route> routes;
    for (int k = 0; k < 3; ++k) routes.push_back(Route::Body(InfoPath(k), Answer(repos_[k], description, k)));
    routes.push_back(Route::Body("/art/" + card_path_, card_));
    routes.push_back(Route::Body("/art/" + hero_path_, hero_));
    routes.push_back(Route::Body("/art/" + bare_path_, card_));
    return routes;
  }

  // One pass of the worker on this thread, then the frame's poll.
  static void RunOnce(Projects& projects) {
    projects.clock = MovedClock;
    projects.Run();
    projects.Poll();
  }

  int RequestsFor(const std::string& path) const {
    int count = 0;
    for (const auto& request : server_.Requests()) count += request.path == path ? 1 : 0;
    return count;
  }

  // Dates the cached answer's file `hours` before the test's clock.
  void AgeCachedAnswer(int row, double hours) {
    const auto written = std::chrono::file_clock::now() - std::chrono::duration_cast<std::chrono::seconds>(
                                                              std::chrono::duration<double>(hours * 3600.0));
    std::filesystem::last_write_time(Cached(row, ".json"), written);
  }

  ReleaseServer server_;
  const std::string card_ = test::PngBytes(8, 4, test::SolidPixels(8, 4, 0x336699FF));
  const std::string hero_ = test::PngBytes(16, 9, test::SolidPixels(16, 9, 0x996633FF));
  std::vector<std::string> repos_;

 private:
  HubConfig saved_;
  std::string card_path_, hero_path_, bare_path_;
  std::vector<std::string> addresses_;
};

TEST_F(ProjectsTest, FillsTheCatalogueFromTheServerThenFromTheCacheOffline) {
  server_.SetRoutes(Serving());
  {
    Projects projects(RecordTexture, true, server_.BaseUrl() + "/");
    ASSERT_EQ(projects.info.size(), 3u);
    EXPECT_EQ(projects.info[0].stars, -1);  // loading until the worker's results arrive
    RunOnce(projects);
    EXPECT_EQ(projects.info[0].description, "A port.");
    EXPECT_EQ(projects.info[0].updated, "7 Mar 2025");
    EXPECT_EQ(projects.info[0].stars, 0);
    EXPECT_EQ(projects.info[2].stars, 2);
    for (const ProjectInfo& row : projects.info) EXPECT_FALSE(row.failed);
    EXPECT_EQ(projects.info[0].card.width, 8);
    EXPECT_EQ(projects.info[0].hero.width, 16);
    EXPECT_NE(projects.info[1].card.id, 0u);
    EXPECT_EQ(projects.info[1].hero.id, 0u);
    EXPECT_EQ(projects.info[2].card.id, 0u);
    EXPECT_EQ(Uploads().size(), 3u);
    // The answers byte for byte, the pictures as downloaded; a name without '.' is cached as ".img".
    EXPECT_EQ(ReadFile(Cached(0, ".json")), Answer(repos_[0], "A port.", 0));
    EXPECT_EQ(ReadFile(Cached(0, "_card.png")), card_);
    EXPECT_EQ(ReadFile(Cached(0, "_hero.png")), hero_);
    EXPECT_EQ(ReadFile(Cached(1, "_card.img")), card_);
    EXPECT_FALSE(Exists(Cached(0, ".json.part")));
  }

  // Offline: the same rows from the cache, and not one request.
  server_.ClearRequests();
  Uploads().clear();
  Projects offline(RecordTexture, false, server_.BaseUrl());
  RunOnce(offline);
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(offline.info[0].description, "A port.");
  EXPECT_EQ(offline.info[1].stars, 1);
  EXPECT_EQ(offline.info[0].hero.height, 9);
  EXPECT_EQ(Uploads().size(), 3u);
}

TEST_F(ProjectsTest, OfflineWithoutACacheEveryRowFailed) {
  server_.SetRoutes(Serving());
  Projects projects(RecordTexture, false, server_.BaseUrl());
  RunOnce(projects);
  for (const ProjectInfo& row : projects.info) {
    EXPECT_TRUE(row.failed);
    EXPECT_EQ(row.card.id, 0u);
  }
  EXPECT_TRUE(Uploads().empty());
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ProjectsTest, AnAnswerIsAskedForAgainAfterADay) {
  struct Case {
    const char* what;
    double age_hours;  // how long before the test's clock the cached answer was written
    bool server_answers;
    bool asked;
    const char* shown;
  };
  const Case cases[] = {
      {"23 hours old: used as it is", 23, true, false, "cached"},
      {"25 hours old: fetched again", 25, true, true, "fresh"},
      {"25 hours old and the fetch fails: kept", 25, false, true, "cached"},
      {"written in the future (the clock was put back): fetched again", -2, true, true, "fresh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveCache();
    WriteFile(Cached(0, ".json"), Answer(repos_[0], "cached", 5));
    AgeCachedAnswer(0, c.age_hours);
    std::vector<Route> routes = Serving("fresh");
    if (!c.server_answers) routes.insert(routes.begin(), Route::Status(InfoPath(0), 500, "busy"));
    server_.SetRoutes(routes);
    server_.ClearRequests();
    Projects projects(RecordTexture, true, server_.BaseUrl());
    RunOnce(projects);
    EXPECT_EQ(RequestsFor(InfoPath(0)), c.asked ? 1 : 0);
    EXPECT_EQ(projects.info[0].description, c.shown);
    EXPECT_EQ(ReadFile(Cached(0, ".json")), Answer(repos_[0], c.shown, std::string(c.shown) == "fresh" ? 0 : 5));
  }

  // The clock seam alone: an answer written now is a day old once the clock has moved on 25 hours.
  RemoveCache();
  WriteFile(Cached(0, ".json"), Answer(repos_[0], "cached", 5));
  server_.SetRoutes(Serving("fresh"));
  server_.ClearRequests();
  g_clock_offset = std::chrono::hours(25);
  Projects later(RecordTexture, true, server_.BaseUrl());
  RunOnce(later);
  EXPECT_EQ(RequestsFor(InfoPath(0)), 1);
  EXPECT_EQ(later.info[0].description, "fresh");
}

TEST_F(ProjectsTest, RefusedAnswersAndDamagedFilesAreNotKept) {
  struct Case {
    const char* what;
    std::string served;
  };
  const Case refused[] = {
      {"10 bytes", R"("full_name)"},
      {"no full_name in quotes", R"({"message":"Not Found","full_name_x":1})"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    RemoveCache();
    std::vector<Route> routes = Serving();
    routes.insert(routes.begin(), Route::Body(InfoPath(0), c.served));
    server_.SetRoutes(routes);
    Projects projects(RecordTexture, true, server_.BaseUrl());
    RunOnce(projects);
    EXPECT_TRUE(projects.info[0].failed);
    EXPECT_FALSE(Exists(Cached(0, ".json")));
  }

  // A cached answer cut short is no answer: offline the row failed, online it is fetched again however young.
  RemoveCache();
  WriteFile(Cached(0, ".json"), R"({"id":1,"descr)");
  {
    Projects offline(RecordTexture, false, server_.BaseUrl());
    RunOnce(offline);
    EXPECT_TRUE(offline.info[0].failed);
  }
  server_.SetRoutes(Serving());
  Projects online(RecordTexture, true, server_.BaseUrl());
  RunOnce(online);
  EXPECT_EQ(online.info[0].description, "A port.");
  EXPECT_EQ(ReadFile(Cached(0, ".json")), Answer(repos_[0], "A port.", 0));

  // A cached picture that does not decode is fetched again and replaced; an answer that is no picture is never
  // cached.
  RemoveCache();
  WriteFile(Cached(0, "_card.png"), "not a picture");
  std::vector<Route> routes = Serving();
  routes.insert(routes.begin(), Route::Body(routes[4].path, "<html>busy</html>"));  // the hero's address
  server_.SetRoutes(routes);
  Projects pictures(RecordTexture, true, server_.BaseUrl());
  RunOnce(pictures);
  EXPECT_NE(pictures.info[0].card.id, 0u);
  EXPECT_EQ(ReadFile(Cached(0, "_card.png")), card_);
  EXPECT_EQ(pictures.info[0].hero.id, 0u);
  EXPECT_FALSE(Exists(Cached(0, "_hero.png")));
}

TEST_F(ProjectsTest, AFullDiskKeepsTheEarlierCacheAndShowsTheAnswerAnyway) {
  const std::string old_answer = Answer(repos_[0], "old", 5);
  WriteFile(Cached(0, ".json"), old_answer);
  AgeCachedAnswer(0, 30);
  const std::string long_description(4000, 'x');
  std::vector<Route> routes = Serving();
  routes.insert(routes.begin(), Route::Body(InfoPath(0), Answer(repos_[0], long_description, 0)));
  server_.SetRoutes(routes);
  // No file may grow past 1000 bytes: the new answer's ".part" cannot be written.
  const std::string shown = test::RunWithFileSizeLimit(1000, [&] {
    Projects projects(nullptr, true, server_.BaseUrl());
    RunOnce(projects);
    return projects.info[0].description;
  });
  EXPECT_EQ(shown, long_description);
  EXPECT_EQ(ReadFile(Cached(0, ".json")), old_answer);
  EXPECT_FALSE(Exists(Cached(0, ".json.part")));
}

TEST_F(ProjectsTest, TheWorkerRunsOnceOnItsThreadAndTheFrameSeesItSettle) {
  server_.SetRoutes(Serving());
  Projects projects(RecordTexture, true, server_.BaseUrl());
  projects.Start();
  projects.Start();  // not started twice
  while (!projects.Settled()) {
    projects.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(projects.info[0].description, "A port.");
  EXPECT_EQ(Uploads().size(), 3u);
  projects.Start();  // nor after it ended
  projects.Poll();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(RequestsFor(InfoPath(k)), 1);
}

TEST_F(ProjectsTest, DestroyingStopsARequestInFlight) {
  Route stalled;
  stalled.path = InfoPath(0);
  stalled.stall_headers = true;
  server_.SetRoutes({stalled});
  // A server that never answers would hold the worker for its whole stall time; the destructor cancels the
  // request instead of waiting it out.
  SetHttpTimeoutsForTesting({std::chrono::milliseconds(5000), std::chrono::minutes(10)});
  auto projects = std::make_unique<Projects>(RecordTexture, true, server_.BaseUrl());
  projects->Start();
  while (RequestsFor(InfoPath(0)) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  projects.reset();
  EXPECT_EQ(RequestsFor(InfoPath(1)), 0);  // stopped before the next row
}

}  // namespace
}  // namespace qst::hub
