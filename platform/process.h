#pragma once
// Child processes started from an argument vector, never through a shell.
#include <string>
#include <utility>
#include <vector>

namespace qst::plat {

struct ProcessSpec {
  std::string program;                 // path of the file to run, whatever its suffix
  std::vector<std::string> arguments;  // after the program name
  std::string working_dir;             // empty: the launcher's own
  std::vector<std::pair<std::string, std::string>> extra_env;  // set on top of the launcher's environment
  bool search_path = false;            // look `program` up in PATH (system tools only)
  bool capture_stdout = false;         // collect the child's standard output for Wait
};

// One started child. Owns its pid until it is waited for; the destructor does not kill a running child.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  ~Process();

  // Starts the child. On failure returns false with a sentence in `error`.
  bool Start(const ProcessSpec& spec, std::string* error);
  bool Running() const { return pid_ > 0; }
  int Pid() const { return pid_; }

  // True once the child has ended; its exit code then goes to `exit_code` (-1 when a signal ended it).
  bool Poll(int* exit_code);
  // Blocks until the child ends; returns its exit code, or -1 when a signal ended it. Reads the captured
  // standard output into `output` when the ProcessSpec asked for it.
  int Wait(std::string* output = nullptr);
  // Ends the child at once (used at shutdown) and reaps it.
  void Kill();

 private:
  void Release();
  void ReadAvailable();
  void Finish(int status);
  void CloseOutput();

  int pid_ = -1;
  int stdout_fd_ = -1;
  bool ended_ = false;   // reaped by Poll, Wait or Kill
  int exit_code_ = -1;
  std::string output_;   // captured standard output so far
};

// Starts a child, waits for it and returns its exit code (-1 for a signal, -2 when it could not start).
int RunAndWait(const ProcessSpec& spec, std::string* output, std::string* error);

// True when a process whose program name equals `name` (ignoring case) is running. A Windows program name
// ("steam.exe") also matches the same program without its ".exe".
bool IsProcessRunning(const std::string& name);

}  // namespace qst::plat
