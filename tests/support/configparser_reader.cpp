/*
 * Runs a small Python script on an INI file and turns its printed lines into a document. The
 * script is written to a temporary folder that lives until the function returns. Each line starts
 * with a word that says whether it carries a value, an error or the end of a complete read.
 */
#include "configparser_reader.h"

#include "temp_dir.h"

namespace qst::test {
namespace {

// Everything crosses the pipe as hex, so keys and values with any bytes in them survive intact.
constexpr const char* kReader = R"PY(
import configparser, sys

def hx(text):
    return text.encode("utf-8", "surrogatepass").hex()

try:
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    with open(sys.argv[1], encoding="utf-8") as f:
        parser.read_file(f)
    for section in parser.sections():
        for key, value in parser[section].items():
            print("value", hx(section + "." + key), hx(value))
    print("done")
except Exception as e:
    print("error", hx(type(e).__name__ + ": " + str(e)))
)PY";

}  // namespace

IniDocument ReadIniFile(const std::string& path) {
  TempDir dir;
  WriteFile(dir / "reader.py", kReader);
  int status = 0;
  std::string output = RunShellOutput("python3 " + ShellQuoted(dir / "reader.py") + " " + ShellQuoted(path), &status);

  IniDocument document;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    std::size_t space = line.find(' ');
    std::string word = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "value") {
      std::size_t split = rest.find(' ');
      // "value 612e62 31" stores "1" under the key "a.b". An empty value still leaves the
      // separating space, so its line splits too.
      if (split != std::string::npos) document.values[FromHex(rest.substr(0, split))] = FromHex(rest.substr(split + 1));
    } else if (word == "done") {
      document.valid = true;
    } else if (word == "error") {
      document.error = FromHex(rest);
    }
  }
  if (status != 0 && document.error.empty()) document.error = "python3 failed with status " + std::to_string(status);
  // Only the "done" line makes a document valid. Without it the values gathered so far are dropped
  // and an error text is guaranteed, so callers never see half a file.
  if (!document.valid) {
    if (document.error.empty()) document.error = "not read by python3";
    document.values.clear();
  }
  return document;
}

}  // namespace qst::test
