/*
 * Forks a child that lowers its own file size limit, runs the body and sends the returned text
 * back through a pipe. The limit dies with the child, so the calling process keeps its own.
 */
#include "support/file_size_limit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace qst::test {

std::string RunWithFileSizeLimit(std::uint64_t limit, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "child process failed";
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return "child process failed";
  }
  if (pid == 0) {
    ::close(fds[0]);
    // Past the limit a write fails with EFBIG instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{};
    rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(limit);
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(2);
    const std::string result = body();
    // A write to a pipe may take only part of the text, so the loop continues from what was sent.
    std::size_t sent = 0;
    while (sent < result.size()) {
      const ssize_t n = ::write(fds[1], result.data() + sent, result.size() - sent);
      if (n <= 0) ::_exit(3);
      sent += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  // The pipe is drained before waitpid: a child with more text than the pipe holds would otherwise
  // block in write while the parent waited for it.
  std::string result;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    result.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child process failed";
  return result;
}

}  // namespace qst::test
