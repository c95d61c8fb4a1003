#pragma once
// python3's tomllib kept running beside a fuzz target, as the independent reader of the TOML files an edit wrote:
// one interpreter for the whole run, so that an input costs a round trip through a pipe instead of a start of
// python3. The documents come back as test::ReadTomlFiles gives them (each leaf under its dotted path).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "support/temp_dir.h"
#include "support/tomllib_reader.h"

extern char** environ;

namespace qst::fuzz {

class TomllibSession {
 public:
  TomllibSession() {
    int to_child[2];
    int from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>("-c"), const_cast<char*>(kReader), nullptr};
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0) {
      std::fprintf(stderr, "fuzz: cannot start python3\n");
      std::abort();
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    to_ = to_child[1];
    from_ = from_child[0];
  }

  ~TomllibSession() {
    // The end of its input ends the reader.
    ::close(to_);
    ::close(from_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }

  TomllibSession(const TomllibSession&) = delete;
  TomllibSession& operator=(const TomllibSession&) = delete;

  // Each file parsed as test::ReadTomlFiles parses it. Paths hold no tab or line end (they are the target's own).
  std::vector<test::TomlDocument> Read(const std::vector<std::string>& paths) {
    std::string request;
    for (const std::string& path : paths) request += (request.empty() ? "" : "\t") + path;
    request += '\n';
    WriteAll(request);

    std::vector<test::TomlDocument> documents;
    std::string line;
    for (;;) {
      QST_FUZZ_CHECK(ReadLine(line));  // else the reader died
      if (line == "end") break;
      const std::vector<std::string> words = Words(line);
      if (words[0] == "file") {
        documents.emplace_back();
        documents.back().valid = true;
      } else if (documents.empty()) {
        continue;
      } else if (words[0] == "bom") {
        documents.back().bom = true;
      } else if (words[0] == "leaf" && words.size() == 4) {
        documents.back().leaves[test::FromHex(words[1])] = test::TomlLeaf{words[2], test::FromHex(words[3])};
      } else if (words[0] == "error" && words.size() == 2) {
        documents.back().valid = false;
        documents.back().error = test::FromHex(words[1]);
        documents.back().leaves.clear();
      }
    }
    QST_FUZZ_CHECK(documents.size() == paths.size());
    return documents;
  }

 private:
  // The reader of test::ReadTomlFiles, one request line of tab-separated paths at a time, each answer ended by
  // "end". Everything crosses the pipe as hex, so keys and values with any bytes in them survive intact.
  static constexpr const char* kReader = R"PY(
import sys, tomllib

def hx(text):
    return text.encode("utf-8", "surrogatepass").hex()

def walk(prefix, value, out):
    if isinstance(value, dict):
        for key, item in value.items():
            walk(prefix + "." + key if prefix else key, item, out)
    elif isinstance(value, list):
        for i, item in enumerate(value):
            walk("%s[%d]" % (prefix, i), item, out)
    elif isinstance(value, bool):
        out.append((prefix, "bool", "true" if value else "false"))
    elif isinstance(value, int):
        out.append((prefix, "int", str(value)))
    elif isinstance(value, float):
        out.append((prefix, "float", repr(value)))
    elif isinstance(value, str):
        out.append((prefix, "str", value))
    else:
        out.append((prefix, "other", str(value)))

for request in sys.stdin:
    for path in request.rstrip("\n").split("\t"):
        print("file")
        try:
            with open(path, "rb") as f:
                data = f.read()
            if data.startswith(b"\xef\xbb\xbf"):
                print("bom")
                data = data[3:]
            out = []
            walk("", tomllib.loads(data.decode("utf-8")), out)
            for key, kind, text in out:
                print("leaf", hx(key), kind, hx(text))
        except Exception as e:
            print("error", hx(type(e).__name__ + ": " + str(e)))
    print("end", flush=True)
)PY";

  // The pipe's reads and writes go on after a signal: libFuzzer's timer interrupts them now and then.
  void WriteAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t count = ::write(to_, text.data() + done, text.size() - done);
      if (count < 0 && errno == EINTR) continue;
      QST_FUZZ_CHECK(count > 0);
      done += static_cast<std::size_t>(count);
    }
  }

  bool ReadLine(std::string& line) {
    for (;;) {
      const std::size_t end = received_.find('\n', read_);
      if (end != std::string::npos) {
        line.assign(received_, read_, end - read_);
        read_ = end + 1;
        return true;
      }
      received_.erase(0, read_);
      read_ = 0;
      char chunk[1 << 16];
      const ssize_t count = ::read(from_, chunk, sizeof chunk);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return false;
      received_.append(chunk, static_cast<std::size_t>(count));
    }
  }

  static std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= line.size()) {
      std::size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      words.push_back(line.substr(start, end - start));
      start = end + 1;
    }
    return words;
  }

  pid_t pid_ = 0;
  int to_ = -1;
  int from_ = -1;
  std::string received_;  // what the reader printed and Read has not taken yet, from read_ on
  std::size_t read_ = 0;
};

}  // namespace qst::fuzz
