#pragma once
// python3's configparser as an independent reader of the INI files we edit, in strict mode (a repeated section or
// key is an error) and without interpolation. Each key comes back as "section.key" with its text as configparser
// decodes it.
#include <map>
#include <string>

namespace qst::test {

struct IniDocument {
  bool valid = false;
  std::string error;  // configparser's message when the file does not parse
  std::map<std::string, std::string> values;
};

IniDocument ReadIniFile(const std::string& path);

}  // namespace qst::test
