#pragma once
// Independent readers for the files the launcher writes for other programs: python3's tomllib for TOML and
// configparser for INI. Each leaf comes back under its dotted path ("video.fullscreen", "feature[1].id") with its
// value in JSON notation, so the type shows too: 1, true, 0.5, "on".
#include <map>
#include <string>

namespace qst::test {

// Empty map and `error` set (the reader's own message) when the file does not parse.
std::map<std::string, std::string> ReadTomlWithPython(const std::string& path, std::string* error = nullptr);
// configparser in strict mode (a repeated section or key is an error), no interpolation.
std::map<std::string, std::string> ReadIniWithPython(const std::string& path, std::string* error = nullptr);

}  // namespace qst::test
