#pragma once
// python3's tomllib as an independent reader of the TOML files we write. Each leaf comes back under its dotted
// path ("video.width", "feature[0].id") with its TOML type and its value as text: strings exactly as they decode,
// integers and floats as Python prints them, booleans as "true" and "false".
#include <map>
#include <string>
#include <vector>

namespace qst::test {

struct TomlLeaf {
  std::string type;  // "str", "int", "float", "bool", or "other" (dates and times)
  std::string text;
  bool operator==(const TomlLeaf&) const = default;
};

struct TomlDocument {
  bool valid = false;
  std::string error;  // tomllib's message when the file does not parse
  bool bom = false;   // the file began with a UTF-8 byte-order mark (taken off before parsing, as TOML readers do)
  std::map<std::string, TomlLeaf> leaves;
};

// Parses every file in one python3 run.
std::vector<TomlDocument> ReadTomlFiles(const std::vector<std::string>& paths);
TomlDocument ReadTomlFile(const std::string& path);

}  // namespace qst::test
