#pragma once
// Opening folders, web pages and steam:// addresses with the desktop's own handler.
#include <string>

namespace qst::plat {

// Opens an http://, https:// or steam:// address, or an existing absolute path, with the desktop's handler.
// Anything else (a leading '-', a relative path, another scheme) is refused and returns false.
bool ShellOpen(const std::string& target);

// Shows the folder that holds `path` in the file manager.
bool RevealInFileManager(const std::string& path);

// True when ShellOpen would hand `target` to the desktop's handler: an http://, https:// or steam:// address, or
// an absolute path that exists.
bool IsShellOpenAllowed(const std::string& target);

// Runs `program` (looked up in PATH when it has no '/') instead of xdg-open; "" restores xdg-open. For tests,
// which must not start the desktop's real handlers.
void SetShellOpenProgram(const std::string& program);

}  // namespace qst::plat
