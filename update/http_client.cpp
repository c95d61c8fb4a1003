#include "update/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include "core/task.h"
#include "update/update_sentences.h"

namespace qst {
namespace {

constexpr const char* kUserAgent = "QST-Launcher/1.1";
constexpr long kMaxRedirects = 10;
// Large receive pieces: fewer callbacks per megabyte for release archives (curl's default is 16 KiB).
constexpr long kReceiveBufferBytes = 256 * 1024;
// Host names and request paths longer than this (in UTF-16 units) are not addresses we accept.
constexpr std::size_t kMaxHostUnits = 255;
constexpr std::size_t kMaxPathUnits = 4095;

using sentences::kCancelled;
using sentences::kInterrupted;
using sentences::kNotAnAddress;
constexpr const char* kCannotStart = sentences::kCannotStartDownload;
constexpr const char* kUnreachable = sentences::kServerUnreachable;

std::once_flag g_init_once;
bool g_init_ok = false;
std::atomic<long> g_connect_ms{60000};
std::atomic<long> g_stall_ms{30000};

void InitOnce() {
  std::call_once(g_init_once, [] { g_init_ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
}

std::string ServerAnswered(long status) { return "The server answered " + std::to_string(status) + "."; }

// The length a UTF-8 text has in UTF-16 units: one per sequence, two for those of four bytes.
std::size_t Utf16Units(const char* text) {
  std::size_t units = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if ((*p & 0xC0) != 0x80) units += (*p >= 0xF0) ? 2 : 1;
  }
  return units;
}

struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

// Checks the address and gives back the one curl is to fetch: http or https only, a host, a path that fits,
// and no user name or password, which would otherwise be sent as credentials.
bool NormaliseAddress(const std::string& url, std::string& normalised, bool& secure) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parts(curl_url(), curl_url_cleanup);
  if (!parts || curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  CurlText scheme, host, path, query;
  if (curl_url_get(parts.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK) return false;
  std::string lower(scheme.text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower != "http" && lower != "https") return false;
  secure = lower == "https";
  if (curl_url_get(parts.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK || !*host.text) return false;
  if (Utf16Units(host.text) > kMaxHostUnits) return false;
  if (curl_url_get(parts.get(), CURLUPART_PATH, &path.text, 0) != CURLUE_OK) return false;
  std::size_t path_units = Utf16Units(path.text);
  CURLUcode has_query = curl_url_get(parts.get(), CURLUPART_QUERY, &query.text, 0);
  if (has_query == CURLUE_OK) path_units += 1 + Utf16Units(query.text);
  if (path_units > kMaxPathUnits) return false;
  curl_url_set(parts.get(), CURLUPART_USER, nullptr, 0);
  curl_url_set(parts.get(), CURLUPART_PASSWORD, nullptr, 0);
  curl_url_set(parts.get(), CURLUPART_FRAGMENT, nullptr, 0);
  CurlText full;
  if (curl_url_get(parts.get(), CURLUPART_URL, &full.text, 0) != CURLUE_OK) return false;
  normalised = full.text;
  return true;
}

// The stall rule: a connected transfer is given up once fewer bytes arrived over the last `window` than one
// per second. curl's own low-speed check averages over a few seconds more than it is asked to, so a stall
// right after a burst would last longer than the window; this one counts from samples of the byte count.
class StallWatch {
 public:
  using Clock = std::chrono::steady_clock;

  explicit StallWatch(std::chrono::milliseconds window) : window_(window) {}

  // Forgets what was seen: the window starts again at the next sample.
  void Restart() { samples_.clear(); }

  bool Stalled(Clock::time_point now, std::int64_t bytes) {
    if (samples_.empty() || now - samples_.back().at >= window_ / 32) samples_.push_back({now, bytes});
    // The base is the newest sample that lies a whole window back.
    while (samples_.size() >= 2 && samples_[1].at <= now - window_) samples_.pop_front();
    const Sample& base = samples_.front();
    auto span = std::chrono::duration_cast<std::chrono::milliseconds>(now - base.at);
    if (span < window_) return false;
    return (bytes - base.bytes) * 1000 < span.count();
  }

 private:
  struct Sample {
    Clock::time_point at;
    std::int64_t bytes;
  };
  std::chrono::milliseconds window_;
  std::deque<Sample> samples_;
};

using ClockFunction = std::function<StallWatch::Clock::time_point()>;

std::mutex g_clock_mutex;
ClockFunction g_clock;

ClockFunction CurrentClock() {
  std::lock_guard<std::mutex> lock(g_clock_mutex);
  if (g_clock) return g_clock;
  return [] { return StallWatch::Clock::now(); };
}

// What the callbacks learn about one transfer.
struct Transfer {
  CURL* curl = nullptr;
  BodySink* sink = nullptr;
  std::uint64_t kept = 0;  // the body's bytes handed to the sink
  bool sink_refused = false;
  Task* task = nullptr;
  std::uint64_t max_body = 0;
  bool answered_200 = false;  // the final answer's headers said 200: failures from here on interrupt a body
  bool body_started = false;
  std::int64_t content_length = -1;
  long refused_status = 0;  // a final status other than 200, seen before any of its body was kept
  bool cancelled = false;
  bool too_large = false;
  std::int64_t too_large_length = -1;  // the announced length of an answer refused as too long; -1 when none
  bool no_memory = false;
  // Content-Length of the answer whose headers are arriving: -1 until one is seen. Lengths that disagree, or
  // that are no count, make the answer's end unknowable: it is refused.
  std::int64_t header_length = -1;
  bool bad_length = false;
  // The connection phase is bounded by curl's connect time-out; the stall rule starts once connected.
  bool connected = false;
  ClockFunction clock;
  StallWatch stall{std::chrono::milliseconds(30000)};
};

bool CancelRequested(Transfer& t) {
  if (t.task && t.task->cancel.load()) t.cancelled = true;
  return t.cancelled;
}

long ResponseCode(CURL* curl) {
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// A Content-Length value: one count of decimal digits, or a list of equal ones. -1 when it is anything else,
// or a count no 64-bit number holds.
std::int64_t ParseContentLength(std::string_view value) {
  std::int64_t length = -1;
  for (;;) {
    std::size_t comma = value.find(',');
    std::string_view item = TrimBlanks(value.substr(0, comma));
    if (item.empty()) return -1;
    std::int64_t number = 0;
    for (char c : item) {
      if (c < '0' || c > '9') return -1;
      const std::int64_t digit = c - '0';
      if (number > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return -1;
      number = number * 10 + digit;
    }
    if (length >= 0 && number != length) return -1;
    length = number;
    if (comma == std::string_view::npos) return length;
    value.remove_prefix(comma + 1);
  }
}

// Every Content-Length header of one answer must give the same count.
bool AcceptLengthHeader(Transfer& t, std::string_view line) {
  constexpr std::string_view kName = "content-length:";
  if (!StartsWithIgnoringCase(line, kName)) return true;
  const std::int64_t length = ParseContentLength(line.substr(kName.size()));
  if (length < 0 || (t.header_length >= 0 && length != t.header_length)) return false;
  t.header_length = length;
  return true;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  if (CancelRequested(t)) return 0;
  const std::string_view line(data, bytes);
  // Each answer (a redirect, an interim one, the final one) starts with its status line.
  if (StartsWithIgnoringCase(line, "http/")) t.header_length = -1;
  if (!AcceptLengthHeader(t, line)) {
    t.bad_length = true;
    return 0;
  }
  bool end_of_headers = (bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n');
  if (end_of_headers && !t.answered_200) {
    long code = ResponseCode(t.curl);
    if (code == 200) {
      t.answered_200 = true;
      // An answer that announces more than may be kept is refused before any of it is read.
      if (t.header_length >= 0 && static_cast<std::uint64_t>(t.header_length) > t.max_body) {
        t.too_large = true;
        t.too_large_length = t.header_length;
        return 0;
      }
    } else if (code >= 200 && (code < 300 || code >= 400)) {
      // A final answer that is no success: its body is not wanted. Redirects are left to curl, which
      // follows them, and a redirect it does not follow ends as that status once the transfer stops.
      t.refused_status = code;
      return 0;
    }
  }
  return bytes;
}

std::size_t KeepBody(Transfer& t, const char* data, std::size_t bytes) {
  if (!t.body_started) {
    t.body_started = true;
    long code = ResponseCode(t.curl);
    if (code != 200) {
      t.refused_status = code;
      return 0;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
      t.content_length = length;
    }
    if (t.content_length >= 0 && static_cast<std::uint64_t>(t.content_length) > t.max_body) {
      t.too_large = true;
      t.too_large_length = t.content_length;
      return 0;
    }
    t.sink->Begin(t.content_length);
  }
  if (bytes > t.max_body - t.kept) {
    t.too_large = true;
    return 0;
  }
  if (!t.sink->Take(data, bytes)) {
    t.sink_refused = true;
    return 0;
  }
  t.kept += bytes;
  if (t.task) {
    t.task->done.exchange(static_cast<std::int64_t>(t.kept));
    t.task->total.exchange(t.content_length >= 0 ? t.content_length : -1);
  }
  return bytes;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  if (CancelRequested(t)) return 0;
  // Nothing may be thrown through curl: a body that cannot be held is one too large.
  try {
    return KeepBody(t, data, size * count);
  } catch (const std::bad_alloc&) {
    t.no_memory = true;
    return 0;
  }
}

int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  Transfer& t = *static_cast<Transfer*>(user);
  if (CancelRequested(t)) return 1;
  const StallWatch::Clock::time_point now = t.clock();
  if (!t.connected) {
    t.stall.Restart();
    return 0;
  }
  return t.stall.Stalled(now, static_cast<std::int64_t>(received)) ? 1 : 0;
}

// curl makes a socket for every new connection (a redirect to another server needs one): the connection
// phase begins again.
int OnSocket(void* user, curl_socket_t, curlsocktype) {
  static_cast<Transfer*>(user)->connected = false;
  return CURL_SOCKOPT_OK;
}

// Connected (the TLS handshake done) and about to send a request: the stall rule takes over.
int OnConnected(void* user, char*, char*, int, int) {
  Transfer& t = *static_cast<Transfer*>(user);
  t.connected = true;
  t.stall.Restart();
  return CURL_PREREQFUNC_OK;
}

struct CurlSlist {
  curl_slist* list = nullptr;
  ~CurlSlist() { curl_slist_free_all(list); }
};

}  // namespace

void InitHttp() { InitOnce(); }

void SetHttpTimeoutsForTesting(HttpTimeouts timeouts) {
  g_connect_ms.store(static_cast<long>(timeouts.connect.count()));
  g_stall_ms.store(static_cast<long>(timeouts.stall.count()));
}

HttpTimeouts CurrentHttpTimeouts() {
  return HttpTimeouts{std::chrono::milliseconds(g_connect_ms.load()), std::chrono::milliseconds(g_stall_ms.load())};
}

void SetHttpClockForTesting(std::function<std::chrono::steady_clock::time_point()> clock) {
  std::lock_guard<std::mutex> lock(g_clock_mutex);
  g_clock = std::move(clock);
}

// The announced length is bounded by the transfer's limit, so one allocation of it holds the whole answer without
// the copies and the doubled peak of a growing buffer.
void StringBodySink::Begin(std::int64_t length) {
  if (length > 0) body_.reserve(static_cast<std::size_t>(length));
}

bool StringBodySink::Take(const char* data, std::size_t size) {
  body_.append(data, size);
  return true;
}

std::string HttpGet(const std::string& url, std::string& body, Task* task, std::uint64_t max_body,
                    OversizeAnswer* oversize) {
  body.clear();
  StringBodySink sink(body);
  return HttpGet(url, sink, task, max_body, oversize);
}

std::string HttpGet(const std::string& url, BodySink& sink, Task* task, std::uint64_t max_body,
                    OversizeAnswer* oversize) {
  if (oversize) *oversize = OversizeAnswer{};
  InitOnce();

  // Step 1: the address.
  std::string address;
  bool secure = false;
  if (!NormaliseAddress(url, address, secure)) return kNotAnAddress;

  // Step 2: one handle of its own per request, so calls on several threads share nothing.
  if (!g_init_ok) return kCannotStart;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) return kCannotStart;
  CURL* curl = handle.get();

  Transfer transfer;
  transfer.curl = curl;
  transfer.sink = &sink;
  transfer.task = task;
  transfer.max_body = max_body;
  transfer.stall = StallWatch(std::chrono::milliseconds(g_stall_ms.load()));
  transfer.clock = CurrentClock();

  CurlSlist headers;
  headers.list = curl_slist_append(nullptr, "Accept:");  // no accept types, as the request is meant to be
  if (!headers.list) return kCannotStart;

  bool configured =
      curl_easy_setopt(curl, CURLOPT_URL, address.c_str()) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
      // A secure start never continues over plain http.
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https") == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, g_connect_ms.load()) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
      // A proxy's answer to CONNECT is no answer of the server's.
      curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, OnSocket) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &transfer) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, OnConnected) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer) == CURLE_OK &&
      curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes) == CURLE_OK;
  if (!configured) return kCannotStart;
  // libcurl ignores SSL_CERT_FILE and keeps to its built-in bundle. The file named there is used instead of
  // the bundle, so that an authority can be added the usual way; the system's folder of authorities stays
  // in use beside it.
  if (const char* ca_file = std::getenv("SSL_CERT_FILE"); ca_file && *ca_file) {
    if (curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file) != CURLE_OK) return kCannotStart;
  }

  // Step 3: the transfer; the callbacks keep the body, watch the status and obey cancel.
  CURLcode result = curl_easy_perform(curl);

  // Step 4: one sentence for whatever ended it. Headers that cannot be taken as they stand are a receive that
  // failed, as is one over curl's size limit (which curl reports as out of memory).
  if (transfer.cancelled) return kCancelled;
  if (transfer.bad_length) return kUnreachable;
  if (transfer.refused_status != 0) return ServerAnswered(transfer.refused_status);
  if (transfer.too_large) {
    if (oversize) *oversize = OversizeAnswer{true, transfer.too_large_length};
    return kInterrupted;
  }
  if (transfer.no_memory || transfer.sink_refused) return kInterrupted;
  if (result == CURLE_OK) {
    long code = ResponseCode(curl);
    if (code != 200) return ServerAnswered(code);
    if (transfer.content_length >= 0 && transfer.kept != static_cast<std::uint64_t>(transfer.content_length)) {
      return kInterrupted;
    }
    return "";
  }
  if (result == CURLE_FAILED_INIT) return kCannotStart;
  if (transfer.answered_200) return kInterrupted;
  return kUnreachable;
}

}  // namespace qst
