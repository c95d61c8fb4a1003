#include "support/release_server.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "update/json.h"

namespace qst::test {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kStartPoll = std::chrono::milliseconds(10);

std::string ScriptPath() { return std::string(QST_SOURCE_DIR) + "/tests/tools/release_server.py"; }

std::string Quote(std::string_view text) {
  std::string out = "\"";
  // Bytes from 0x80 up are copied as they are, so paths and header values should be UTF-8. Bodies
  // do not pass through here and may hold any bytes.
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

void WriteReplacing(const std::string& path, const std::string& bytes) {
  WriteFile(path + ".tmp", bytes);
  // On POSIX a rename replaces the target in one step, so a reader finds the whole old file or the
  // whole new one. The temporary file sits in the same folder because a rename cannot cross file
  // systems.
  std::filesystem::rename(path + ".tmp", path);
}

std::string LogPath(const std::string& folder) { return folder + "/requests.jsonl"; }
std::string RoutesPath(const std::string& folder) { return folder + "/routes.json"; }

}  // namespace

// HTTP header names ignore case. With a repeated header the first one is returned, and the pointer
// is good only as long as this request and its headers are left unchanged.
const std::string* ServedRequest::Header(std::string_view name) const {
  for (const auto& header : headers) {
    if (EqualIgnoringCase(header.first, name)) return &header.second;
  }
  return nullptr;
}

bool MakeTestCertificates(const std::string& folder, TestCertificates* out) {
  // The paths are filled in before openssl runs, so they are set even when the result is false.
  out->ca_file = folder + "/ca.pem";
  out->cert_file = folder + "/server.pem";
  out->key_file = folder + "/server.key";
  WriteFile(folder + "/server.ext",
            "basicConstraints=critical,CA:FALSE\n"
            "keyUsage=critical,digitalSignature\n"
            "extendedKeyUsage=serverAuth\n"
            "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
  // -nodes leaves the keys without a passphrase, so openssl does not stop to ask for one.
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // The relative names in the commands below land in `folder`. It is put between single quotes as
  // it is, so its path must not hold one.
  const std::string in = "cd '" + folder + "' && ";
  int ca = RunShell(in + "openssl req -x509" + ec +
                    " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Loopback Test Authority'"
                    " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign"
                    " 2>openssl.log");
  int request = RunShell(in + "openssl req" + ec + " -keyout server.key -out server.csr -subj '/CN=127.0.0.1'" +
                         " 2>>openssl.log");
  // Signing needs the authority's key and certificate and the server's request, so it comes last.
  // The first command starts openssl.log afresh and the other two add to it.
  int sign = RunShell(in + "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial" +
                      " -out server.pem -days 2 -extfile server.ext 2>>openssl.log");
  if (ca != 0 || request != 0 || sign != 0) {
    std::fprintf(stderr, "openssl failed:\n%s\n", ReadFile(folder + "/openssl.log").c_str());
    return false;
  }
  return true;
}

// Besides returning the table this writes the body files it names, so `folder` must exist. A route
// with its own `file` ignores `body`.
std::string RouteTableJson(const std::vector<Route>& routes, const std::string& folder, int generation) {
  std::string json = "{\"routes\": [\n";
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const Route& r = routes[i];
    std::string file = r.file;
    if (file.empty()) {
      // Bodies travel as files so that any bytes can be served; a new name per table leaves a body that a
      // running request still reads alone.
      file = folder + "/body-" + std::to_string(generation) + "-" + std::to_string(i) + ".bin";
      WriteFile(file, r.body);
    }
    json += "  {\"path\": " + Quote(r.path) + ", \"file\": " + Quote(file);
    if (r.prefix) json += ", \"prefix\": true";
    // An empty query is still written out, which keeps it apart from a route that sets none.
    if (r.query) json += ", \"query\": " + Quote(*r.query);
    if (r.status != 0) json += ", \"status\": " + std::to_string(r.status);
    if (!r.redirect.empty()) json += ", \"redirect\": " + Quote(r.redirect);
    if (!r.headers.empty()) {
      json += ", \"headers\": [";
      for (std::size_t h = 0; h < r.headers.size(); ++h) {
        json += (h ? ", [" : "[") + Quote(r.headers[h].first) + ", " + Quote(r.headers[h].second) + "]";
      }
      json += "]";
    }
    if (r.chunked) json += ", \"chunked\": true";
    if (r.chunk_size > 0) json += ", \"chunk_size\": " + std::to_string(r.chunk_size);
    // Three cases reach the server: null when no length is wanted, a number (0 included) when one
    // is given, and no member at all for a negative value. no_content_length wins over a number.
    if (r.no_content_length) {
      json += ", \"content_length\": null";
    } else if (r.content_length >= 0) {
      json += ", \"content_length\": " + std::to_string(r.content_length);
    }
    // 0 is a real position here, so a negative value is what marks these two as unset.
    if (r.truncate_at >= 0) json += ", \"truncate_at\": " + std::to_string(r.truncate_at);
    if (r.stall_at >= 0) json += ", \"stall_at\": " + std::to_string(r.stall_at);
    if (r.stall_headers) json += ", \"stall_headers\": true";
    if (r.stall_seconds > 0) json += ", \"stall_seconds\": " + std::to_string(r.stall_seconds);
    json += i + 1 < routes.size() ? "},\n" : "}\n";
  }
  return json + "]}\n";
}

ReleaseServer::ReleaseServer(const std::vector<Route>& routes, const Tls* tls) : tls_(tls != nullptr) {
  // The table has to be there before the process starts, since its path is on the command line.
  SetRoutes(routes);
  std::string port_file = dir_ / "port";
  plat::ProcessSpec spec;
  spec.program = "python3";
  spec.search_path = true;
  spec.arguments = {ScriptPath(), "--routes", RoutesPath(dir_.path()), "--port-file", port_file,
                    "--log", LogPath(dir_.path())};
  if (tls) {
    spec.arguments.insert(spec.arguments.end(), {"--tls-cert", tls->cert_file, "--tls-key", tls->key_file});
    if (!tls->hold_until.empty()) spec.arguments.insert(spec.arguments.end(), {"--hold-until", tls->hold_until});
  }
  if (!process_.Start(spec, &start_error_)) return;

  // The script writes its port file in one rename once it listens.
  auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    bool ok = false;
    std::string text = ReadFile(port_file, &ok);
    // An empty port file counts as not ready yet, and the loop goes on.
    if (ok && !text.empty()) {
      port_ = std::atoi(text.c_str());
      return;
    }
    int exit_code = 0;
    // Noticing an early end here saves waiting out the full 20 seconds, and keeps the exit code
    // for the message.
    if (process_.Poll(&exit_code)) {
      start_error_ = "the release server ended with " + std::to_string(exit_code) + " before it listened";
      return;
    }
    std::this_thread::sleep_for(kStartPoll);
  }
  start_error_ = "the release server did not start listening";
  // A server that is merely slow would otherwise run on after the start was given up.
  process_.Kill();
}

ReleaseServer::~ReleaseServer() { process_.Kill(); }

std::string ReleaseServer::BaseUrl() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void ReleaseServer::SetRoutes(const std::vector<Route>& routes) {
  // The argument is evaluated first, so the body files exist before the table that names them
  // takes its place. The raised generation gives them new names.
  WriteReplacing(RoutesPath(dir_.path()), RouteTableJson(routes, dir_.path(), ++generation_));
}

std::vector<ServedRequest> ReleaseServer::Requests() const {
  std::vector<ServedRequest> requests;
  std::string log = ReadFile(LogPath(dir_.path()));
  std::size_t start = 0;
  // Only whole lines: the server may be writing the next one.
  for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    JsonParser parser{log.data() + start, end - start, 0};
    JsonValue line;
    // A line that does not parse is skipped, so the result can be shorter than the log.
    if (!ParseJsonValue(parser, line, 0)) continue;
    ServedRequest request;
    request.method = line.StringMember("method");
    request.path = line.StringMember("path");
    request.query = line.StringMember("query");
    if (const JsonValue* headers = line.FindMember("headers")) {
      for (const JsonValue& pair : headers->array) {
        // Headers stay a list of pairs, so their order and any repeats are kept.
        if (pair.array.size() == 2) request.headers.emplace_back(pair.array[0].string, pair.array[1].string);
      }
    }
    // Without a numeric "route", request.route keeps its default.
    if (const JsonValue* route = line.FindMember("route"); route && route->type == JsonValue::Type::Number) {
      request.route = static_cast<int>(route->number);
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

void ReleaseServer::ClearRequests() {
  // With the error code overload a failed removal does not throw.
  std::error_code ec;
  std::filesystem::remove(LogPath(dir_.path()), ec);
}

}  // namespace qst::test
