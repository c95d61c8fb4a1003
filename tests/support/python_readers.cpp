/*
 * Has python3 parse a TOML or INI file and returns its leaves as text. The script flattens the
 * file into one path=value line per leaf, and Read runs it and takes the lines apart into a map. A
 * parse error travels the same way, under the key "!error" and with exit status 0, so a non-zero
 * status means that python itself failed.
 */
#include "python_readers.h"

#include "temp_dir.h"

namespace qst::test {
namespace {

// json.dumps escapes line breaks, so a value stays on its line. An empty table or array prints
// nothing. In INI files configparser turns keys into lower case and gives every value as a string.
constexpr const char* kReader = R"PY(
import configparser, json, sys, tomllib

def walk(prefix, value, out):
    if isinstance(value, dict):
        for key, item in value.items():
            walk(prefix + "." + key if prefix else key, item, out)
    elif isinstance(value, list):
        for i, item in enumerate(value):
            walk("%s[%d]" % (prefix, i), item, out)
    else:
        out.append((prefix, value))

kind, path = sys.argv[1], sys.argv[2]
out = []
try:
    if kind == "toml":
        with open(path, "rb") as f:
            walk("", tomllib.load(f), out)
    else:
        parser = configparser.ConfigParser(interpolation=None, strict=True)
        with open(path, encoding="utf-8") as f:
            parser.read_file(f)
        for section in parser.sections():
            for key, item in parser[section].items():
                out.append((section + "." + key, item))
except Exception as e:
    print("!error=" + json.dumps(type(e).__name__ + ": " + str(e)))
    sys.exit(0)
for key, item in out:
    print(key + "=" + json.dumps(item))
)PY";

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::map<std::string, std::string> Read(const char* kind, const std::string& path, std::string* error) {
  TempDir dir;
  WriteFile(dir / "reader.py", kReader);
  int status = 0;
  std::string output =
      RunShellOutput("python3 " + ShellQuoted(dir / "reader.py") + " " + kind + " " + ShellQuoted(path), &status);
  std::map<std::string, std::string> leaves;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    // The first '=' splits the line, so one inside the value stays there: a.b="x=1" gives the key
    // a.b and the value "x=1" in its quotes.
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    leaves[line.substr(0, eq)] = line.substr(eq + 1);
  }
  std::string problem;
  if (status != 0) problem = "python3 failed with status " + std::to_string(status);
  if (auto it = leaves.find("!error"); it != leaves.end()) problem = it->second;
  if (error) *error = problem;
  // Clearing also drops the "!error" entry, so a caller sees leaves or a problem, not both.
  if (!problem.empty()) leaves.clear();
  return leaves;
}

}  // namespace

std::map<std::string, std::string> ReadTomlWithPython(const std::string& path, std::string* error) {
  return Read("toml", path, error);
}

std::map<std::string, std::string> ReadIniWithPython(const std::string& path, std::string* error) {
  return Read("ini", path, error);
}

}  // namespace qst::test
