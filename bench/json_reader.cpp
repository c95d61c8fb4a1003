// The JSON reader's time and peak memory per input size: release lists as the service writes them (twenty
// releases with their authors, assets and uploaders) and the densest text a hostile answer can send (arrays
// of zeros, and arrays of one-member objects), at 1, 4, 16 and 64 MiB. Each document is parsed in a child
// process of its own, so every peak is that parse's alone; the ratio is the peak's growth over the document.
// Usage: bench_json_reader [largest MiB]   (default 64)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "update/json.h"

using qst::bench::PeakKiB;
using qst::bench::SecondsSince;

namespace {

// One uploader or author object, as the service writes it.
std::string Person(int n) {
  const std::string login = "builder" + std::to_string(n);
  const std::string api = "https://api.example.invalid/users/" + login;
  std::string out = "{\"login\":\"" + login + "\",\"id\":" + std::to_string(1000 + n) +
                    ",\"node_id\":\"MDQ6VXNlcjEyMzQ1Njc4\",\"avatar_url\":\"https://avatars.example.invalid/u/" +
                    std::to_string(n) + "?v=4\",\"gravatar_id\":\"\",\"url\":\"" + api +
                    "\",\"html_url\":\"https://example.invalid/" + login + "\"";
  const char* links[][2] = {{"followers_url", "/followers"},         {"following_url", "/following{/other_user}"},
                            {"gists_url", "/gists{/gist_id}"},        {"starred_url", "/starred{/owner}{/repo}"},
                            {"subscriptions_url", "/subscriptions"}, {"organizations_url", "/orgs"},
                            {"repos_url", "/repos"},                 {"events_url", "/events{/privacy}"},
                            {"received_events_url", "/received_events"}};
  for (const auto& link : links) out += std::string(",\"") + link[0] + "\":\"" + api + link[1] + "\"";
  return out + ",\"type\":\"User\",\"site_admin\":false}";
}

std::string Asset(int release, int n) {
  const std::string name = "TobblePort-1." + std::to_string(release) + ".0-part" + std::to_string(n) + "-linux-x64.zip";
  return "{\"url\":\"https://api.example.invalid/repos/o/r/releases/assets/" + std::to_string(release * 100 + n) +
         "\",\"id\":" + std::to_string(release * 100 + n) + ",\"node_id\":\"RA_kwDOAbCdEf4AAAAB\",\"name\":\"" + name +
         "\",\"label\":\"\",\"uploader\":" + Person(n) +
         ",\"content_type\":\"application/zip\",\"state\":\"uploaded\",\"size\":" + std::to_string(40000000 + n) +
         ",\"download_count\":" + std::to_string(n * 7) +
         ",\"created_at\":\"2024-03-01T10:00:00Z\",\"updated_at\":\"2024-03-01T10:05:00Z\","
         "\"browser_download_url\":\"https://example.invalid/o/r/releases/download/v1." +
         std::to_string(release) + ".0/" + name + "\"}";
}

// A page of twenty releases whose assets lists grow until the text reaches `bytes`.
std::string ReleaseList(std::size_t bytes) {
  std::vector<std::string> releases(20);
  std::vector<int> assets(20, 0);
  auto text = [&] {
    std::string out = "[";
    for (int r = 0; r < 20; ++r) {
      if (r) out += ",";
      out += "{\"url\":\"https://api.example.invalid/repos/o/r/releases/" + std::to_string(r) +
             "\",\"id\":" + std::to_string(r) + ",\"author\":" + Person(r) + ",\"tag_name\":\"v1." +
             std::to_string(r) + ".0\",\"draft\":false,\"prerelease\":false,\"html_url\":\"https://example.invalid/" +
             std::to_string(r) + "\",\"body\":\"Fixes and a few new settings.\",\"assets\":[" + releases[r] + "]}";
    }
    return out + "]";
  };
  std::size_t size = text().size();
  for (int n = 0; size < bytes; ++n) {
    const int r = n % 20;
    std::string asset = Asset(r, assets[r]++);
    size += asset.size() + (releases[r].empty() ? 0 : 1);
    releases[r] += (releases[r].empty() ? "" : ",") + asset;
  }
  return text();
}

// `[0,0,...,0]`, the most values a text of that size can hold.
std::string Zeros(std::size_t bytes) {
  std::string out = "[";
  while (out.size() + 2 < bytes) out += "0,";
  return out + "0]";
}

// `[{"a":0},...]`: a member per eight bytes.
std::string SmallObjects(std::size_t bytes) {
  std::string out = "[";
  while (out.size() + 9 < bytes) out += "{\"a\":0},";
  return out + "{\"a\":0}]";
}

// Parses `text` in a child process and prints one line about it.
void Measure(const char* kind, const std::string& text) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "cannot fork\n");
    return;
  }
  if (pid == 0) {
    const long before_kib = PeakKiB(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    qst::JsonParser parser{text.data(), text.size(), 0};
    qst::JsonValue value;
    const bool parsed = qst::ParseJsonValue(parser, value, 0);
    const double seconds = SecondsSince(start);
    const long grown_kib = PeakKiB(RUSAGE_SELF) - before_kib;
    const double mib = static_cast<double>(text.size()) / (1 << 20);
    std::printf("%-14s %8.2f MiB  %-7s %7.3f s  peak +%9ld KiB  %6.1f x the text\n", kind, mib,
                parsed ? "read" : "refused", seconds, grown_kib, grown_kib / (mib * 1024));
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const int largest_mib = argc > 1 ? std::atoi(argv[1]) : 64;
  struct Kind {
    const char* name;
    std::function<std::string(std::size_t)> make;
  };
  const Kind kinds[] = {{"release list", ReleaseList}, {"zeros", Zeros}, {"small objects", SmallObjects}};
  for (const Kind& kind : kinds) {
    for (int mib = 1; mib <= largest_mib; mib *= 4) Measure(kind.name, kind.make(static_cast<std::size_t>(mib) << 20));
  }
  // A page of twenty releases as small as the service writes them, for scale.
  Measure("release list", ReleaseList(0));
  return 0;
}
