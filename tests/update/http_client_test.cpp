#include "update/http_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/task.h"
#include "support/release_server.h"
#include "support/temp_dir.h"
#include "scoped_env.h"
#include "update/update_sentences.h"

namespace qst {
namespace {

using test::ReleaseServer;
using test::Route;

using sentences::kInterrupted;
using sentences::kNotAnAddress;
using test::ScopedEnv;
constexpr const char* kUnreachable = sentences::kServerUnreachable;

// A port on which nothing listens.
int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHttp();
    // Shorter than the real time-outs, so that a fault never holds a test for long, yet long enough for a
    // busy machine. The stall test shortens the stall time further.
    SetHttpTimeoutsForTesting({std::chrono::milliseconds(10000), std::chrono::milliseconds(10000)});
  }
  void TearDown() override { SetHttpTimeoutsForTesting({}); }

  static std::unique_ptr<ReleaseServer> Serve(const std::vector<Route>& routes) {
    auto server = std::make_unique<ReleaseServer>(routes);
    EXPECT_TRUE(server->Started()) << server->StartError();
    return server;
  }
};

TEST_F(HttpClientTest, SendsExactlyTheRequestItShould) {
  auto server = Serve({Route::Body("/repos/o/r/releases", "[]")});
  std::string body;
  EXPECT_EQ(HttpGet(server->Url("/repos/o/r/releases?per_page=20"), body), "");
  EXPECT_EQ(body, "[]");

  // Credentials written into an address are never sent.
  std::string with_user = "http://someone:secret@127.0.0.1:" + std::to_string(server->Port()) + "/repos/o/r/releases";
  EXPECT_EQ(HttpGet(with_user, body), "");

  auto requests = server->Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/repos/o/r/releases");
    ASSERT_NE(request.Header("User-Agent"), nullptr);
    EXPECT_EQ(*request.Header("User-Agent"), "QST-Launcher/1.1");
    EXPECT_EQ(request.Header("Authorization"), nullptr);
    EXPECT_EQ(request.Header("Accept-Encoding"), nullptr);
    EXPECT_EQ(request.Header("Accept"), nullptr);
    EXPECT_NE(request.Header("Host"), nullptr);
  }
  EXPECT_EQ(requests[0].query, "per_page=20");
  EXPECT_EQ(requests[1].query, "");
}

TEST_F(HttpClientTest, DownloadsABodyAndReportsProgress) {
  std::string bytes = test::RandomBytes(300000, 5);
  Route chunked = Route::Body("/chunked", bytes);
  chunked.chunked = true;
  chunked.chunk_size = 7000;
  Route unsized = Route::Body("/unsized", bytes);
  unsized.no_content_length = true;
  auto server = Serve({Route::Body("/asset", bytes), chunked, unsized});

  struct Case {
    const char* path;
    std::int64_t total;  // what the task's total shows at the end
  };
  for (const Case& c : {Case{"/asset", 300000}, Case{"/chunked", -1}, Case{"/unsized", -1}}) {
    Task task;
    std::string body = "old contents";
    EXPECT_EQ(HttpGet(server->Url(c.path), body, &task), "") << c.path;
    EXPECT_TRUE(body == bytes) << c.path;
    EXPECT_EQ(task.done.load(), 300000) << c.path;
    EXPECT_EQ(task.total.load(), c.total) << c.path;
  }
}

// What reaches a sink, which refuses the piece that would take it past `keep` bytes.
class RecordingSink : public BodySink {
 public:
  explicit RecordingSink(std::size_t keep = SIZE_MAX) : keep_(keep) {}
  void Begin(std::int64_t length) override { begun.push_back(length); }
  bool Take(const char* data, std::size_t size) override {
    if (size > keep_ - bytes.size()) return false;
    bytes.append(data, size);
    return true;
  }
  std::vector<std::int64_t> begun;
  std::string bytes;

 private:
  std::size_t keep_;
};

TEST_F(HttpClientTest, ASinkGetsTheWholeBodyInOrderAndCanStopIt) {
  std::string bytes = test::RandomBytes(300000, 6);
  Route chunked = Route::Body("/chunked", bytes);
  chunked.chunked = true;
  chunked.chunk_size = 7000;
  auto server = Serve({Route::Body("/asset", bytes), chunked, Route::Status("/missing", 404, "not here"),
                       Route::Redirect("/moved", "/asset")});

  struct Case {
    const char* path;
    std::int64_t length;  // what Begin is told
  };
  for (const Case& c : {Case{"/asset", 300000}, Case{"/chunked", -1}, Case{"/moved", 300000}}) {
    Task task;
    RecordingSink sink;
    EXPECT_EQ(HttpGet(server->Url(c.path), sink, &task), "") << c.path;
    EXPECT_TRUE(sink.bytes == bytes) << c.path;
    EXPECT_EQ(sink.begun, std::vector<std::int64_t>{c.length}) << c.path;
    EXPECT_EQ(task.done.load(), 300000) << c.path;
  }

  // A refused piece ends the transfer, and nothing more is handed on.
  for (const char* path : {"/asset", "/chunked"}) {
    RecordingSink sink(100000);
    EXPECT_EQ(HttpGet(server->Url(path), sink), kInterrupted) << path;
    EXPECT_LE(sink.bytes.size(), 100000u) << path;
  }

  // The body of an answer other than 200 never reaches the sink, nor does one over the cap.
  RecordingSink refused;
  EXPECT_EQ(HttpGet(server->Url("/missing"), refused), "The server answered 404.");
  EXPECT_EQ(HttpGet(server->Url("/asset"), refused, nullptr, 299999), kInterrupted);
  EXPECT_TRUE(refused.begun.empty());
  EXPECT_EQ(refused.bytes, "");
}

TEST_F(HttpClientTest, AnEmptyAnswerSucceedsAndLeavesTheCountersAlone) {
  auto server = Serve({Route::Body("/empty", "")});
  Task task;
  task.done = 7;
  task.total = 9;
  std::string body = "x";
  EXPECT_EQ(HttpGet(server->Url("/empty"), body, &task), "");
  EXPECT_EQ(body, "");
  EXPECT_EQ(task.done.load(), 7);
  EXPECT_EQ(task.total.load(), 9);
}

TEST_F(HttpClientTest, StatusesOtherThan200AreTheServersAnswer) {
  Route no_location = Route::Status("/moved", 301, "moved without saying where");
  auto server = Serve({Route::Status("/missing", 404, "not here"), Route::Status("/broken", 500, "oops"),
                       Route::Status("/nothing", 204), Route::Status("/forbidden", 403), no_location});
  struct Case {
    const char* path;
    const char* sentence;
  };
  const Case cases[] = {
      {"/missing", "The server answered 404."}, {"/broken", "The server answered 500."},
      {"/nothing", "The server answered 204."}, {"/forbidden", "The server answered 403."},
      {"/moved", "The server answered 301."},
  };
  for (const Case& c : cases) {
    std::string body;
    EXPECT_EQ(HttpGet(server->Url(c.path), body), c.sentence);
    EXPECT_EQ(body, "") << c.path;
  }
}

TEST_F(HttpClientTest, AddressesThatAreNotWebAddresses) {
  const std::string cases[] = {
      "",
      "127.0.0.1/releases",
      "ftp://127.0.0.1/file",
      "file:///etc/passwd",
      "http://",
      "http://" + std::string(256, 'a') + "/x",
      "http://127.0.0.1/" + std::string(4095, 'p'),
      "http://127.0.0.1/p?" + std::string(4093, 'q'),
  };
  for (const std::string& url : cases) {
    std::string body = "stale";
    EXPECT_EQ(HttpGet(url, body), kNotAnAddress) << url.substr(0, 60);
    EXPECT_EQ(body, "");
  }
}

TEST_F(HttpClientTest, TheLongestRequestPathStillGoesOut) {
  auto server = Serve({});
  std::string body;
  std::string path = "/" + std::string(4094, 'p');
  EXPECT_EQ(HttpGet(server->Url(path), body), "The server answered 404.");
  EXPECT_EQ(HttpGet(server->Url("/p?" + std::string(4092, 'q')), body), "The server answered 404.");
}

TEST_F(HttpClientTest, NothingListeningIsAnUnreachableServer) {
  std::string body;
  EXPECT_EQ(HttpGet("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", body), kUnreachable);
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToTen) {
  std::vector<Route> routes;
  for (int i = 0; i < 10; ++i) {
    routes.push_back(Route::Redirect("/hop" + std::to_string(i), "/hop" + std::to_string(i + 1), i % 2 ? 301 : 302));
  }
  routes.push_back(Route::Body("/hop10", "arrived"));
  routes.push_back(Route::Redirect("/extra", "/hop0"));
  routes.push_back(Route::Redirect("/loop", "/loop"));
  auto server = Serve(routes);

  std::string body;
  EXPECT_EQ(HttpGet(server->Url("/hop0"), body), "");
  EXPECT_EQ(body, "arrived");
  EXPECT_EQ(server->Requests().size(), 11u);

  server->ClearRequests();
  EXPECT_EQ(HttpGet(server->Url("/extra"), body), kUnreachable);
  EXPECT_EQ(HttpGet(server->Url("/loop"), body), kUnreachable);
  EXPECT_EQ(server->Requests().size(), 22u);
}

TEST_F(HttpClientTest, ShortBodiesAreInterrupted) {
  std::string bytes = test::RandomBytes(200000, 11);
  Route lie = Route::Body("/lie", "short");
  lie.content_length = 100;
  Route closes = Route::Body("/closes", bytes);
  closes.truncate_at = 120000;
  Route chunked_closes = Route::Body("/chunked-closes", bytes);
  chunked_closes.chunked = true;
  chunked_closes.chunk_size = 50000;
  chunked_closes.truncate_at = 120000;
  Route nothing = Route::Body("/nothing-after-headers", bytes);
  nothing.truncate_at = 0;
  auto server = Serve({lie, closes, chunked_closes, nothing});

  for (const char* path : {"/lie", "/closes", "/chunked-closes", "/nothing-after-headers"}) {
    std::string body;
    EXPECT_EQ(HttpGet(server->Url(path), body), kInterrupted) << path;
    EXPECT_LT(body.size(), bytes.size()) << path;
  }
}

TEST_F(HttpClientTest, StalledTransfersAreGivenUp) {
  std::string bytes = test::RandomBytes(100000, 12);
  Route mid_body = Route::Body("/mid-body", bytes);
  mid_body.stall_at = 30000;
  mid_body.stall_seconds = 20;
  Route after_headers = Route::Body("/after-headers", bytes);
  after_headers.stall_at = 0;
  after_headers.stall_seconds = 20;
  Route before_headers = Route::Body("/before-headers", bytes);
  before_headers.stall_headers = true;
  before_headers.stall_seconds = 20;
  auto server = Serve({mid_body, after_headers, before_headers});
  SetHttpTimeoutsForTesting({std::chrono::milliseconds(10000), std::chrono::milliseconds(1000)});

  std::string body;
  EXPECT_EQ(HttpGet(server->Url("/mid-body"), body), kInterrupted);
  EXPECT_EQ(body.size(), 30000u);
  EXPECT_EQ(HttpGet(server->Url("/after-headers"), body), kInterrupted);
  EXPECT_EQ(HttpGet(server->Url("/before-headers"), body), kUnreachable);
}

TEST_F(HttpClientTest, CancelStopsADownloadMidBody) {
  std::string bytes = test::RandomBytes(1 << 20, 13);
  Route slow = Route::Body("/slow", bytes);
  slow.stall_at = 200000;
  slow.stall_seconds = 30;
  auto server = Serve({slow, Route::Body("/quick", "quick")});
  // A stall would end the call as interrupted long before this; cancel must come first.
  SetHttpTimeoutsForTesting({std::chrono::milliseconds(10000), std::chrono::milliseconds(20000)});

  Task task;
  std::atomic<bool> finished{false};
  std::thread canceller([&] {
    while (!finished.load() && task.done.load() < 200000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    task.cancel = true;
  });
  std::string body;
  std::string result = HttpGet(server->Url("/slow"), body, &task);
  finished = true;
  canceller.join();
  EXPECT_EQ(result, "Cancelled.");
  EXPECT_EQ(body.size(), 200000u);

  // A flag set before the call stops it at once.
  Task cancelled;
  cancelled.cancel = true;
  EXPECT_EQ(HttpGet(server->Url("/quick"), body, &cancelled), "Cancelled.");
}

TEST_F(HttpClientTest, AnswersOverTheCapAreRefused) {
  std::string bytes = test::RandomBytes(5000, 14);
  Route chunked = Route::Body("/chunked", bytes);
  chunked.chunked = true;
  chunked.chunk_size = 1000;
  Route unsized = Route::Body("/unsized", bytes);
  unsized.no_content_length = true;
  // Read as 32 bits this length would be 5, the size of the body.
  Route huge = Route::Body("/huge", "hello");
  huge.content_length = (std::int64_t{1} << 32) + 5;
  auto server = Serve({Route::Body("/asset", bytes), chunked, unsized, huge});

  std::string body;
  for (const char* path : {"/asset", "/chunked", "/unsized"}) {
    EXPECT_EQ(HttpGet(server->Url(path), body, nullptr, 4999), kInterrupted) << path;
    EXPECT_LE(body.size(), 4999u);
    EXPECT_EQ(HttpGet(server->Url(path), body, nullptr, 5000), "") << path;
    EXPECT_EQ(body.size(), 5000u);
  }
  Task task;
  EXPECT_EQ(HttpGet(server->Url("/huge"), body, &task), kInterrupted);
  EXPECT_EQ(body, "");
}

// Headers that cannot be taken as they stand end the answer as a failed receive: one over curl's size limit, and
// lengths that disagree or that no 64-bit count holds, which would otherwise be read until the server closes.
TEST_F(HttpClientTest, AnswersWhoseHeadersCannotBeTrustedAreAFailedReceive) {
  auto route = [](const char* path, test::HeaderList headers, bool keep_length) {
    Route r = Route::Body(path, "hello");
    r.headers = std::move(headers);
    r.no_content_length = !keep_length;
    return r;
  };
  auto server = Serve({
      route("/huge-header", {{"X-Padding", std::string(400 * 1024, 'a')}}, true),
      route("/two-lengths", {{"Content-Length", "3"}}, true),
      route("/a-list-of-two", {{"Content-Length", "5, 7"}}, false),
      route("/overflowing", {{"Content-Length", "99999999999999999999"}}, false),
      route("/not-a-number", {{"Content-Length", "five"}}, false),
      route("/signed", {{"Content-Length", "+5"}}, false),
      route("/the-same-twice", {{"Content-Length", "5"}}, true),
      route("/a-list-of-the-same", {{"Content-Length", "5, 5"}}, false),
      route("/the-largest", {{"Content-Length", "9223372036854775807"}}, false),
  });
  struct Case {
    const char* path;
    std::string expected;
  };
  const Case cases[] = {
      {"/huge-header", kUnreachable}, {"/two-lengths", kUnreachable}, {"/a-list-of-two", kUnreachable},
      {"/overflowing", kUnreachable}, {"/not-a-number", kUnreachable}, {"/signed", kUnreachable},
      {"/the-same-twice", ""},        {"/a-list-of-the-same", ""},    {"/the-largest", kInterrupted},
  };
  for (const Case& c : cases) {
    std::string body;
    EXPECT_EQ(HttpGet(server->Url(c.path), body), c.expected) << c.path;
    if (c.expected.empty()) {
      EXPECT_EQ(body, "hello") << c.path;
    }
  }
}

// An answer longer than the bound says so, with the length the server announced when it did (one announced
// longer is refused before any of it is read). One that ends short of what it announced is interrupted.
TEST_F(HttpClientTest, ARefusedLongAnswerTellsItsLength) {
  Route chunked = Route::Body("/chunked", "0123456789");
  chunked.chunked = true;
  chunked.chunk_size = 4;
  Route promises = Route::Body("/promises", "0123");
  promises.content_length = 10;
  auto server = Serve({Route::Body("/sized", "0123456789"), chunked, promises});
  struct Case {
    const char* path;
    std::uint64_t bound;
    std::string expected;
    bool refused;
    std::int64_t length;
  };
  const Case cases[] = {
      {"/sized", 9, kInterrupted, true, 10},   {"/sized", 10, "", false, -1},
      {"/chunked", 9, kInterrupted, true, -1}, {"/chunked", 10, "", false, -1},
      {"/promises", 9, kInterrupted, true, 10}, {"/promises", 10, kInterrupted, false, -1},
  };
  for (const Case& c : cases) {
    std::string body;
    OversizeAnswer oversize;
    EXPECT_EQ(HttpGet(server->Url(c.path), body, nullptr, c.bound, &oversize), c.expected) << c.path << " " << c.bound;
    EXPECT_EQ(oversize.refused, c.refused) << c.path << " " << c.bound;
    EXPECT_EQ(oversize.length, c.length) << c.path << " " << c.bound;
    EXPECT_LE(body.size(), c.bound) << c.path;
  }
}

TEST_F(HttpClientTest, CallsOnSeveralThreadsShareNothing) {
  std::string bytes = test::RandomBytes(200000, 15);
  auto server = Serve({Route::Body("/asset", bytes)});
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      std::string body;
      if (HttpGet(server->Url("/asset"), body).empty() && body == bytes) ++good;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 6);
}

// HTTPS: one authority made for these tests signs the server's certificate; another one is trusted instead
// to stage a certificate the client must refuse.
class HttpsTest : public HttpClientTest {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    ok_ = test::MakeTestCertificates(*dir_ / "good", &good_) && test::MakeTestCertificates(*dir_ / "other", &other_);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    HttpClientTest::SetUp();
    ASSERT_TRUE(ok_);
  }
  static std::unique_ptr<ReleaseServer> ServeTls(const std::vector<Route>& routes) {
    ReleaseServer::Tls tls{good_.cert_file, good_.key_file};
    auto server = std::make_unique<ReleaseServer>(routes, &tls);
    EXPECT_TRUE(server->Started()) << server->StartError();
    return server;
  }

  static inline test::TempDir* dir_ = nullptr;
  static inline bool ok_ = false;
  static inline test::TestCertificates good_;
  static inline test::TestCertificates other_;
};

TEST_F(HttpsTest, ATrustedCertificateWorks) {
  auto server = ServeTls({Route::Body("/asset", "secure bytes")});
  ScopedEnv trust("SSL_CERT_FILE", good_.ca_file.c_str());
  std::string body;
  EXPECT_EQ(HttpGet(server->Url("/asset"), body), "");
  EXPECT_EQ(body, "secure bytes");
}

TEST_F(HttpsTest, ACertificateFromAnUntrustedAuthorityIsRefused) {
  auto server = ServeTls({Route::Body("/asset", "secure bytes")});
  std::string body;
  {
    ScopedEnv trust("SSL_CERT_FILE", other_.ca_file.c_str());
    EXPECT_EQ(HttpGet(server->Url("/asset"), body), kUnreachable);
  }
  // The system's own authorities do not know the test's either.
  EXPECT_EQ(HttpGet(server->Url("/asset"), body), kUnreachable);
  EXPECT_EQ(body, "");
  EXPECT_TRUE(server->Requests().empty());
}

// A clock the test moves on by hand, counting how often the client reads it.
class ManualClock {
 public:
  ManualClock() {
    SetHttpClockForTesting([this] {
      ++reads_;
      return start_ + std::chrono::milliseconds(offset_ms_.load());
    });
  }
  ~ManualClock() { SetHttpClockForTesting({}); }
  void Advance(std::chrono::seconds by) { offset_ms_ += std::chrono::milliseconds(by).count(); }
  int Reads() const { return reads_.load(); }

 private:
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::atomic<std::int64_t> offset_ms_{0};
  std::atomic<int> reads_{0};
};

// Waits until `done` holds or `finished` is set; false after a generous bound, so a fault fails the test rather
// than hanging it.
template <typename Done>
bool WaitFor(Done done, const std::atomic<bool>& finished) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && !finished.load()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// The two time limits keep to their own phases: the stall rule (30 s under one byte per second) starts once the
// connection stands, TLS handshake included, and the connection phase is bounded by the connect time-out alone.
// The stall rule's clock is moved on by hand, so nothing waits 30 or 60 seconds.
TEST_F(HttpsTest, TheStallRuleStartsOnceConnected) {
  SetHttpTimeoutsForTesting({});
  EXPECT_EQ(CurrentHttpTimeouts().connect, std::chrono::seconds(60));
  EXPECT_EQ(CurrentHttpTimeouts().stall, std::chrono::seconds(30));
  const std::string gate = dir_->path() + "/open-the-handshake";
  ReleaseServer::Tls tls{good_.cert_file, good_.key_file, gate};
  ReleaseServer server({Route::Body("/asset", "after a slow handshake")}, &tls);
  ASSERT_TRUE(server.Started()) << server.StartError();
  ScopedEnv trust("SSL_CERT_FILE", good_.ca_file.c_str());

  // The handshake is held while the clock moves past the stall window; the transfer must still be waiting.
  ManualClock clock;
  std::atomic<bool> finished{false};
  std::string result = "not finished";
  std::string body;
  std::thread client([&] {
    result = HttpGet(server.Url("/asset"), body);
    finished = true;
  });
  EXPECT_TRUE(WaitFor([&] { return clock.Reads() >= 1; }, finished));
  clock.Advance(std::chrono::seconds(31));
  const int reads = clock.Reads();
  EXPECT_TRUE(WaitFor([&] { return clock.Reads() >= reads + 2; }, finished));
  test::WriteFile(gate, "");
  client.join();
  EXPECT_EQ(result, "");
  EXPECT_EQ(body, "after a slow handshake");
}

TEST_F(HttpsTest, ConnectedTransfersStillStallAndConnectingOnesTimeOut) {
  SetHttpTimeoutsForTesting({});
  Route silent = Route::Body("/silent", "one byte, then nothing");
  silent.stall_at = 1;
  silent.stall_seconds = 60;
  auto server = ServeTls({silent});
  ScopedEnv trust("SSL_CERT_FILE", good_.ca_file.c_str());

  // Connected, one byte in, then nothing: 30 s on the clock end it.
  ManualClock clock;
  std::atomic<bool> finished{false};
  std::string result;
  Task task;
  std::thread client([&] {
    std::string body;
    result = HttpGet(server->Url("/silent"), body, &task);
    finished = true;
  });
  EXPECT_TRUE(WaitFor([&] { return task.done.load() == 1; }, finished));
  const int reads = clock.Reads();
  EXPECT_TRUE(WaitFor([&] { return clock.Reads() >= reads + 1; }, finished));
  clock.Advance(std::chrono::seconds(31));
  client.join();
  EXPECT_EQ(result, kInterrupted);

  // A handshake that never ends is the connect time-out's, shortened here; the stall rule's clock stands still.
  const std::string gate = dir_->path() + "/never-opened";
  ReleaseServer::Tls tls{good_.cert_file, good_.key_file, gate};
  ReleaseServer held({Route::Body("/asset", "x")}, &tls);
  ASSERT_TRUE(held.Started()) << held.StartError();
  SetHttpTimeoutsForTesting({std::chrono::milliseconds(300), std::chrono::seconds(30)});
  std::string body;
  EXPECT_EQ(HttpGet(held.Url("/asset"), body), kUnreachable);
  test::WriteFile(gate, "");
}

TEST_F(HttpsTest, ASecureStartNeverDropsToPlainHttp) {
  auto plain = Serve({Route::Body("/asset", "plain bytes")});
  auto secure = ServeTls({Route::Redirect("/down", plain->Url("/asset")), Route::Body("/asset", "secure bytes")});
  ScopedEnv trust("SSL_CERT_FILE", good_.ca_file.c_str());
  std::string body;
  EXPECT_EQ(HttpGet(secure->Url("/down"), body), kUnreachable);
  EXPECT_TRUE(plain->Requests().empty());

  // The other way round is allowed.
  auto up = Serve({Route::Redirect("/up", secure->Url("/asset"))});
  EXPECT_EQ(HttpGet(up->Url("/up"), body), "");
  EXPECT_EQ(body, "secure bytes");
}

}  // namespace
}  // namespace qst
