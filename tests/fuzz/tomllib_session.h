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
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>("-c"),
                    const_cast<char*>(test::kTomllibReaderProgram), nullptr};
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

  // Each file parsed as test::ReadTomlFiles parses it, by the same program reading one request line of
  // tab-separated paths at a time. Paths hold no tab or line end (they are the target's own).
  std::vector<test::TomlDocument> Read(const std::vector<std::string>& paths) {
    std::string request;
    for (const std::string& path : paths) request += (request.empty() ? "" : "\t") + path;
    request += '\n';
    WriteAll(request);

    std::vector<test::TomlDocument> documents;
    std::string line;
    do {
      QST_FUZZ_CHECK(ReadLine(line));  // else the reader died
    } while (test::TakeTomllibAnswerLine(line, documents));
    QST_FUZZ_CHECK(documents.size() == paths.size());
    return documents;
  }

 private:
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

  pid_t pid_ = 0;
  int to_ = -1;
  int from_ = -1;
  std::string received_;  // what the reader printed and Read has not taken yet, from read_ on
  std::size_t read_ = 0;
};

}  // namespace qst::fuzz
