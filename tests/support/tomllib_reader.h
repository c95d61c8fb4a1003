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

// The python3 program behind ReadTomlFiles, for a caller that keeps one python3 running: given paths as its
// arguments it answers for those; given none, it answers each line of tab-separated paths on its standard input in
// turn. An answer is a few lines for each file, then the line "end".
extern const char* const kTomllibReaderProgram;

// Takes one line of the program's answer into `documents` (a file's first line opens the next one); false when the
// line ends the answer.
bool TakeTomllibAnswerLine(const std::string& line, std::vector<TomlDocument>& documents);

}  // namespace qst::test
