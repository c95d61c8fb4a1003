#include "platform/shell.h"

#include <sys/stat.h>

#include <cctype>
#include <mutex>

#include "platform/process.h"

namespace qst::plat {
namespace {

std::mutex& OpenerLock() {
  static std::mutex lock;
  return lock;
}

std::string& OpenerProgram() {
  static std::string program = "xdg-open";
  return program;
}

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
  for (std::size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  auto slash = trimmed.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return trimmed.substr(0, slash);
}

}  // namespace

bool IsShellOpenAllowed(const std::string& target) {
  if (target.empty() || target.front() == '-') return false;
  // An opener given a text with a line break or a NUL could read it as two things.
  for (char c : target) {
    if (c == '\0' || c == '\n' || c == '\r') return false;
  }
  for (const char* scheme : {"http://", "https://", "steam://"}) {
    if (StartsWithIgnoringCase(target, scheme)) return target.size() > std::char_traits<char>::length(scheme);
  }
  if (target.front() != '/') return false;
  struct stat info {};
  return ::stat(target.c_str(), &info) == 0;
}

void SetShellOpenProgram(const std::string& program) {
  std::lock_guard<std::mutex> hold(OpenerLock());
  OpenerProgram() = program.empty() ? "xdg-open" : program;
}

bool ShellOpen(const std::string& target) {
  if (!IsShellOpenAllowed(target)) return false;
  ProcessSpec spec;
  {
    std::lock_guard<std::mutex> hold(OpenerLock());
    spec.program = OpenerProgram();
  }
  spec.search_path = spec.program.find('/') == std::string::npos;
  spec.arguments = {target};
  // The opener may stay until the page or folder is closed, so it is not waited for here; dropping the handle
  // hands the child to a reaper, which keeps it from lingering as a zombie.
  Process opener;
  std::string error;
  return opener.Start(spec, &error);
}

bool RevealInFileManager(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  return ShellOpen(FolderOf(path));
}

}  // namespace qst::plat
