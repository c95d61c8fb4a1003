/*
 * Runs python3's tomllib over files and turns the printed answer into TomlDocument values.
 * ReadTomlFiles saves the program in a temporary folder, passes the paths as arguments and feeds
 * the output line by line to TakeTomllibAnswerLine. That parser keeps no state but the vector:
 * each line after a "file" line applies to the last document. Answers come in argument order, so a
 * document belongs to the path at the same index.
 */
#include "tomllib_reader.h"

#include "temp_dir.h"

namespace qst::test {

// Everything crosses the pipe as hex, so keys and values with any bytes in them survive intact.
const char* const kTomllibReaderProgram = R"PY(
import sys, tomllib

def hx(text):
    return text.encode("utf-8", "surrogatepass").hex()

def walk(prefix, value, out):
    if isinstance(value, dict):
        for key, item in value.items():
            walk(prefix + "." + key if prefix else key, item, out)
    elif isinstance(value, list):
        for i, item in enumerate(value):
            walk("%s[%d]" % (prefix, i), item, out)
    elif isinstance(value, bool):
        out.append((prefix, "bool", "true" if value else "false"))
    elif isinstance(value, int):
        out.append((prefix, "int", str(value)))
    elif isinstance(value, float):
        out.append((prefix, "float", repr(value)))
    elif isinstance(value, str):
        out.append((prefix, "str", value))
    else:
        out.append((prefix, "other", str(value)))

def answer(paths):
    for path in paths:
        print("file")
        try:
            with open(path, "rb") as f:
                data = f.read()
            if data.startswith(b"\xef\xbb\xbf"):
                print("bom")
                data = data[3:]
            out = []
            walk("", tomllib.loads(data.decode("utf-8")), out)
            for key, kind, text in out:
                print("leaf", hx(key), kind, hx(text))
        except Exception as e:
            print("error", hx(type(e).__name__ + ": " + str(e)))
    print("end", flush=True)

if len(sys.argv) > 1:
    answer(sys.argv[1:])
else:
    for request in sys.stdin:
        answer(request.rstrip("\n").split("\t"))
)PY";

namespace {

// Splits at every single space and keeps empty words. An empty string value prints as "leaf 6b str
// " with nothing after the last space; the <= in the loop still yields a fourth, empty word, which
// the "leaf" case requires. An empty line gives one empty word, so words[0] exists.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

bool TakeTomllibAnswerLine(const std::string& line, std::vector<TomlDocument>& documents) {
  if (line == "end") return false;
  const std::vector<std::string> words = Words(line);
  if (words[0] == "file") {
    documents.emplace_back();
    // A document counts as valid until an "error" line says otherwise; one that is never opened
    // keeps the default, false.
    documents.back().valid = true;
  } else if (documents.empty()) {
    return true;
  } else if (words[0] == "bom") {
    documents.back().bom = true;
  } else if (words[0] == "leaf" && words.size() == 4) {
    documents.back().leaves[FromHex(words[1])] = TomlLeaf{words[2], FromHex(words[3])};
  } else if (words[0] == "error" && words.size() == 2) {
    documents.back().valid = false;
    documents.back().error = FromHex(words[1]);
    documents.back().leaves.clear();
  }
  return true;
}

std::vector<TomlDocument> ReadTomlFiles(const std::vector<std::string>& paths) {
  std::vector<TomlDocument> documents;
  // Without arguments the program would read requests from standard input instead, so an empty
  // list must not reach it.
  if (paths.empty()) return documents;
  TempDir dir;
  WriteFile(dir / "reader.py", kTomllibReaderProgram);
  std::string command = "python3 " + ShellQuoted(dir / "reader.py");
  for (const std::string& path : paths) command += " " + ShellQuoted(path);
  int status = 0;
  std::string output = RunShellOutput(command, &status);

  std::size_t start = 0;
  bool more = true;
  while (more && start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    more = TakeTomllibAnswerLine(output.substr(start, end - start), documents);
    start = end + 1;
  }
  // A python3 that did not run leaves every file unread: report that rather than an empty, valid document.
  documents.resize(paths.size());
  // The resize has padded a short answer with invalid documents. A failing status marks every
  // document that has no message of its own, even one already read; with status 0, only the padded
  // ones get the second text. For three paths and a single "file" line, that is the last two.
  for (TomlDocument& document : documents) {
    if (status != 0 && document.error.empty()) {
      document.valid = false;
      document.error = "python3 failed with status " + std::to_string(status);
    }
    if (!document.valid && document.error.empty()) document.error = "not read by python3";
  }
  return documents;
}

// One path gives exactly one document after the resize, so front() has an element even when
// python3 did not run.
TomlDocument ReadTomlFile(const std::string& path) { return ReadTomlFiles({path}).front(); }

}  // namespace qst::test
