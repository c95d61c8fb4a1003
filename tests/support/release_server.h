#pragma once
// Test fixture around tests/tools/release_server.py: a loopback HTTP(S) server answering from a route
// table, with a log of every request it received. The route members are those the script documents.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace qst::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Route {
  std::string path;                  // the request path without its query
  bool prefix = false;               // `path` is a prefix of the request path
  std::optional<std::string> query;  // when set, the raw query must equal it
  int status = 0;                    // 0: 200, or 302 when `redirect` is set
  std::string body;                  // any bytes
  std::string file;                  // serve this file instead of `body`
  HeaderList headers;                // extra answer headers
  std::string redirect;              // Location header
  bool chunked = false;
  int chunk_size = 0;                // 0: the script's default
  std::int64_t content_length = -1;  // sent instead of the real length (a lie); -1: the real one
  bool no_content_length = false;    // no Content-Length: the body ends when the connection closes
  std::int64_t truncate_at = -1;     // send this many body bytes, then close the connection
  std::int64_t stall_at = -1;        // send this many body bytes, then send nothing more
  bool stall_headers = false;        // never answer
  double stall_seconds = 0;          // how long a stall lasts; 0: the script's default

  static Route Body(std::string path, std::string body) {
    Route r;
    r.path = std::move(path);
    r.body = std::move(body);
    return r;
  }
  static Route Status(std::string path, int status, std::string body = "") {
    Route r = Body(std::move(path), std::move(body));
    r.status = status;
    return r;
  }
  static Route Redirect(std::string path, std::string location, int status = 302) {
    Route r;
    r.path = std::move(path);
    r.redirect = std::move(location);
    r.status = status;
    return r;
  }
};

// One request as the server logged it.
struct ServedRequest {
  std::string method;
  std::string path;
  std::string query;
  HeaderList headers;  // in the order they arrived
  std::optional<int> route;

  // The first header of that name, compared ignoring ASCII case; null when there is none.
  const std::string* Header(std::string_view name) const;
};

// A certificate authority and a server certificate for 127.0.0.1 and localhost that it signed.
struct TestCertificates {
  std::string ca_file;
  std::string cert_file;
  std::string key_file;
};
// Makes them with openssl in `folder`. False (with the reason on stderr) when openssl fails.
bool MakeTestCertificates(const std::string& folder, TestCertificates* out);

class ReleaseServer {
 public:
  struct Tls {
    std::string cert_file;
    std::string key_file;
    // When set, every handshake waits until this file exists: the client stays in its connection phase.
    std::string hold_until{};
  };

  // Starts the server and waits until it listens; Started() tells whether that worked.
  explicit ReleaseServer(const std::vector<Route>& routes = {}, const Tls* tls = nullptr);
  ~ReleaseServer();
  ReleaseServer(const ReleaseServer&) = delete;
  ReleaseServer& operator=(const ReleaseServer&) = delete;

  bool Started() const { return port_ > 0; }
  const std::string& StartError() const { return start_error_; }
  int Port() const { return port_; }
  // "http://127.0.0.1:<port>", or https with a certificate.
  std::string BaseUrl() const;
  std::string Url(std::string_view path_and_query) const { return BaseUrl() + std::string(path_and_query); }

  // Replaces the route table; requests after the call see the new one.
  void SetRoutes(const std::vector<Route>& routes);
  // Every request so far, in arrival order.
  std::vector<ServedRequest> Requests() const;
  void ClearRequests();

  // A private folder that lives as long as the server (route files, bodies, the log).
  const std::string& Folder() const { return dir_.path(); }

 private:
  TempDir dir_;
  plat::Process process_;
  bool tls_ = false;
  int port_ = 0;
  int generation_ = 0;
  std::string start_error_;
};

// The route table in the script's JSON form; bodies are written as files into `folder`.
std::string RouteTableJson(const std::vector<Route>& routes, const std::string& folder, int generation);

}  // namespace qst::test
