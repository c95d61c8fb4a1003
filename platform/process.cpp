/*
 * Starts programs with posix_spawn, gathers their output through a non-blocking pipe, reaps them,
 * and searches /proc for a running program by name. After Start the caller either repeats Poll or
 * blocks in Wait; both empty the pipe while the child runs, then hand its wait status to Finish.
 * From then on ended_ is true and pid_ is -1, so a process number the system may have given out
 * again is neither waited for nor killed. The methods take no lock, so calls on one Process must
 * not overlap. A child that outlives its handle is left to a detached thread.
 */
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace qst::plat {
namespace {

// How long Wait sleeps in poll() between checks that the child itself has ended, for the case where a grandchild
// keeps the captured pipe open after the child is gone.
constexpr int kPollIntervalMs = 100;

// An '=' would move the border between name and value: "A=B" set to "c" would be read as A with
// the value "B=c". A zero byte would cut the entry short.
bool ValidVariableName(const std::string& name) {
  return !name.empty() && name.find('=') == std::string::npos && name.find('\0') == std::string::npos;
}

// The launcher's environment with the ProcessSpec's variables set on top (a later duplicate wins).
std::vector<std::string> BuildEnvironment(const std::vector<std::pair<std::string, std::string>>& extra) {
  auto overridden = [&](const std::string& name) {
    for (const auto& [key, value] : extra) {
      if (key == name) return true;
    }
    return false;
  };
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text(*entry);
    // Inherited entries that extra_env replaces are dropped, since a lookup in an environment with
    // two entries of one name usually finds the first.
    if (!overridden(text.substr(0, text.find('=')))) env.push_back(std::move(text));
  }
  for (std::size_t i = 0; i < extra.size(); ++i) {
    bool later = false;
    // For A=1, B=2, A=3 this keeps B=2 and A=3.
    for (std::size_t j = i + 1; j < extra.size(); ++j) later = later || extra[j].first == extra[i].first;
    if (!later) env.push_back(extra[i].first + "=" + extra[i].second);
  }
  return env;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged until the spawn
// call returns. The closing null marks the end of the array.
std::vector<char*> PointersOf(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string StartFailure(const std::string& program, int code) {
  if (code == ENOENT) return "Could not start " + program + ": the program was not found.";
  if (code == EACCES) return "Could not start " + program + ": it is not allowed to run.";
  if (code == ENOEXEC) return "Could not start " + program + ": it is not a program this system can run.";
  return "Could not start " + program + " (" + std::strerror(code) + ").";
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Gives the pid once the child is reaped, 0 when WNOHANG is set and it still runs, and -1 when it
// is not ours to wait for. A signal that interrupts the call only repeats it.
pid_t WaitForPid(pid_t pid, int* status, int flags) {
  pid_t result;
  do {
    result = ::waitpid(pid, status, flags);
  } while (result < 0 && errno == EINTR);
  return result;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string ReadSmallFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 65536) text.append(buffer, n);
  ::close(fd);
  return text;
}

}  // namespace

// The assignment calls Release first, so the members' initial values must already mean no child
// and no pipe.
Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
  if (this == &other) return *this;
  Release();
  pid_ = other.pid_;
  stdout_fd_ = other.stdout_fd_;
  ended_ = other.ended_;
  exit_code_ = other.exit_code_;
  output_ = std::move(other.output_);
  // The source is emptied so that its destructor neither closes the pipe nor reaps the child that
  // now belongs here.
  other.pid_ = -1;
  other.stdout_fd_ = -1;
  other.ended_ = false;
  other.exit_code_ = -1;
  other.output_.clear();
  return *this;
}

Process::~Process() { Release(); }

void Process::Release() {
  CloseOutput();
  if (pid_ <= 0 || ended_) return;
  int status = 0;
  // Anything but 0 means the child was reaped just now or cannot be waited for, so no thread is
  // needed.
  if (WaitForPid(pid_, &status, WNOHANG) != 0) {
    pid_ = -1;
    return;
  }
  // The child outlives this handle (a game keeps running when the launcher stops watching it). Someone must
  // still reap it, or it stays a zombie until the launcher exits.
  pid_t pid = pid_;
  pid_ = -1;
  // Creating a thread can throw, and Release runs in the destructor and in the noexcept move,
  // where an escaping exception would end the launcher.
  try {
    std::thread([pid] {
      int ignored = 0;
      WaitForPid(pid, &ignored, 0);
    }).detach();
  } catch (...) {
    // Without a thread the child is reaped when the launcher exits.
  }
}

bool Process::Start(const ProcessSpec& spec, std::string* error) {
  auto fail = [&](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  // Overwriting pid_ would lose track of the running child. One that has ended still counts as
  // running until Poll, Wait or Kill has noticed.
  if (pid_ > 0 && !ended_) return fail("A process is already running.");
  if (spec.program.empty()) return fail("No program was given to start.");
  // Checked up front for the sake of the message: a missing folder would come back from the spawn
  // as ENOENT, which StartFailure words as a missing program.
  if (!spec.working_dir.empty() && !IsDirectory(spec.working_dir)) {
    return fail("Could not start " + spec.program + ": the folder " + spec.working_dir + " does not exist.");
  }
  for (const auto& [key, value] : spec.extra_env) {
    if (!ValidVariableName(key)) return fail("Could not start " + spec.program + ": a variable name is not valid.");
  }
  CloseOutput();
  pid_ = -1;
  ended_ = false;
  exit_code_ = -1;
  output_.clear();

  std::vector<std::string> args;
  args.reserve(spec.arguments.size() + 1);
  args.push_back(spec.program);
  args.insert(args.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<char*> argv = PointersOf(args);
  std::vector<std::string> env = BuildEnvironment(spec.extra_env);
  std::vector<char*> envp = PointersOf(env);

  int pipe_fds[2] = {-1, -1};
  // Close-on-exec keeps both ends out of children that other threads start meanwhile; the copy
  // that dup2 puts on the child's standard output does not carry the flag.
  if (spec.capture_stdout && ::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return fail(StartFailure(spec.program, errno));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order they are added, so the pipe must be copied to standard output
  // before the closing of higher descriptors takes the original away.
  if (spec.capture_stdout) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  if (!spec.working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.working_dir.c_str());
  // Like a process created without inherited handles: the child sees only its standard streams.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // The child starts with every signal at its default and none blocked, whatever the launcher ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all_signals;
  sigset_t no_signals;
  sigfillset(&all_signals);
  sigemptyset(&no_signals);
  posix_spawnattr_setsigdefault(&attributes, &all_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  // Without these flags the signal sets stored above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  int code = spec.search_path
                 ? ::posix_spawnp(&pid, spec.program.c_str(), &actions, &attributes, argv.data(), envp.data())
                 : ::posix_spawn(&pid, spec.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  // While the launcher held this end open, reading would never reach the end of the output.
  if (spec.capture_stdout) ::close(pipe_fds[1]);
  // posix_spawn returns the error number itself and does not report through errno.
  if (code != 0) {
    if (pipe_fds[0] >= 0) ::close(pipe_fds[0]);
    return fail(StartFailure(spec.program, code));
  }
  pid_ = pid;
  if (spec.capture_stdout) {
    // Non-blocking, so that ReadAvailable returns when the pipe is empty instead of holding up
    // Poll until the child prints again.
    stdout_fd_ = pipe_fds[0];
    ::fcntl(stdout_fd_, F_SETFL, ::fcntl(stdout_fd_, F_GETFL) | O_NONBLOCK);
  }
  if (error) error->clear();
  return true;
}

// Reads until the pipe is empty for now or has ended; in the second case CloseOutput sets
// stdout_fd_ to -1, which ends the loop and tells Wait that no more will come.
void Process::ReadAvailable() {
  char buffer[65536];
  while (stdout_fd_ >= 0) {
    ssize_t n = ::read(stdout_fd_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      CloseOutput();  // end of the output, or an error that ends it
    }
  }
}

void Process::Finish(int status) {
  ended_ = true;
  // An exit code of 3 is stored as 3; a child ended by a signal has no code and gets -1.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -1;
}

void Process::CloseOutput() {
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
  stdout_fd_ = -1;
}

bool Process::Poll(int* exit_code) {
  if (!ended_ && pid_ > 0) {
    // Draining the pipe as we go keeps a chatty child from blocking on a full pipe.
    ReadAvailable();
    int status = 0;
    pid_t result = WaitForPid(pid_, &status, WNOHANG);
    if (result == 0) return false;
    if (result == pid_) {
      Finish(status);
    } else {
      Finish(W_EXITCODE(0, SIGKILL));  // no longer ours to wait for: treat as failed
    }
    // Read once more after the end, as the child may have printed between the first drain and its
    // exit.
    ReadAvailable();
    CloseOutput();
  }
  if (!ended_) return false;
  if (exit_code) *exit_code = exit_code_;
  return true;
}

int Process::Wait(std::string* output) {
  if (!ended_ && pid_ > 0) {
    int status = 0;
    while (stdout_fd_ >= 0) {
      pollfd ready{stdout_fd_, POLLIN, 0};
      int count = ::poll(&ready, 1, kPollIntervalMs);
      // An interrupted poll is no failure: it skips the reading and goes on to check the child.
      if (count < 0 && errno != EINTR) break;
      if (count > 0) ReadAvailable();
      if (stdout_fd_ < 0) break;
      // A grandchild may hold the pipe open after the child itself has ended.
      if (WaitForPid(pid_, &status, WNOHANG) == pid_) {
        Finish(status);
        ReadAvailable();
        break;
      }
    }
    CloseOutput();
    // The output can end before the child does, when it closes its standard output early or none
    // was captured, so the end is awaited here without a time limit.
    if (!ended_) {
      if (WaitForPid(pid_, &status, 0) == pid_) {
        Finish(status);
      } else {
        Finish(W_EXITCODE(0, SIGKILL));
      }
    }
  }
  if (output) *output = output_;
  return exit_code_;
}

void Process::Kill() {
  if (!ended_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    // Waiting after the signal reaps the child, so it is truly gone when Kill returns. Output
    // still in the pipe is dropped.
    int status = 0;
    if (WaitForPid(pid_, &status, 0) == pid_) {
      Finish(status);
    } else {
      Finish(W_EXITCODE(0, SIGKILL));
    }
  }
  CloseOutput();
}

// Returns the exit code, -1 when the child was ended by a signal, or -2 when it never started, so
// callers can tell the two failures apart.
int RunAndWait(const ProcessSpec& spec, std::string* output, std::string* error) {
  if (output) output->clear();
  Process process;
  if (!process.Start(spec, error)) return -2;
  int code = process.Wait(output);
  if (code == -1 && error) *error = spec.program + " was ended before it finished.";
  return code;
}

bool IsProcessRunning(const std::string& name) {
  if (name.empty()) return false;
  std::string bare = name;
  // "game.exe" is also looked for as "game"; the name ".exe" alone stays whole, as nothing would
  // be left of it.
  if (bare.size() > 4 && EqualIgnoringCase(bare.substr(bare.size() - 4), ".exe")) bare.resize(bare.size() - 4);
  // The kernel keeps only the first 15 bytes of a program's name in comm.
  constexpr std::size_t kCommLength = 15;
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (dirent* entry = ::readdir(proc)) {
    const char* id = entry->d_name;
    // Only the entries of /proc that start with a digit stand for processes.
    if (!std::isdigit(static_cast<unsigned char>(id[0]))) continue;
    std::string base = std::string("/proc/") + id;
    std::string comm = ReadSmallFile(base + "/comm");
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0')) comm.pop_back();
    // A process may end between the listing and the reading, which leaves no text.
    if (comm.empty()) continue;
    for (const std::string& wanted : {name, bare}) {
      if (EqualIgnoringCase(comm, wanted)) {
        found = true;
      } else if (wanted.size() > kCommLength && EqualIgnoringCase(comm, wanted.substr(0, kCommLength))) {
        // A long name was cut short: compare the file name the process was started with.
        std::string command = ReadSmallFile(base + "/cmdline");
        // Arguments in cmdline are separated by zero bytes, so "/opt/app/long-program-name", a
        // zero byte and "-v" yield "long-program-name". Without a '/', npos + 1 wraps to 0 and the
        // whole text is compared.
        std::string first = command.substr(0, command.find('\0'));
        found = EqualIgnoringCase(first.substr(first.find_last_of('/') + 1), wanted);
      }
      if (found) break;
    }
    if (found) break;
  }
  ::closedir(proc);
  return found;
}

}  // namespace qst::plat
