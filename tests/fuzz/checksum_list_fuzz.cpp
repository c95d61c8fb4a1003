// The checksum list lookup on any list and name (the input is the name, a NUL, then the list): the
// answer is a lower-case digest or nothing, and it is the digest of the first line that names the file in one of
// the forms checksum tools write, read here line by line on its own.
#include "fuzz/fuzz_target.h"
#include "support/temp_dir.h"
#include "update/manifest.h"

namespace qst::fuzz {
namespace {

bool IsHex(std::string_view text) { return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos; }

// "<digest> <name>", or the tools' "<digest>  <name>" (text mode) and "<digest> *<name>" (binary mode).
bool LineNames(std::string_view line, std::string_view name) {
  if (line.size() < 66 || !IsHex(line.substr(0, 64)) || line[64] != ' ') return false;
  std::string_view rest = line.substr(65);
  if (rest.front() == ' ' || rest.front() == '*') rest.remove_prefix(1);
  return rest == name;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::vector<std::string> Seeds() {
  test::TempDir dir;
  test::WriteFile(dir / "Port-1.2.0-linux-x64.zip", test::RandomBytes(1000, 3));
  test::WriteFile(dir / "notes with spaces.txt", "notes");
  const std::string cd = "cd " + test::ShellQuoted(dir.path()) + " && ";
  const std::string files = " Port-1.2.0-linux-x64.zip 'notes with spaces.txt'";
  const std::string text_mode = test::RunShellOutput(cd + "sha256sum -t" + files);
  const std::string binary_mode = test::RunShellOutput(cd + "sha256sum -b" + files);
  std::string crlf;
  for (char c : binary_mode) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return {
      JoinFields({"Port-1.2.0-linux-x64.zip", text_mode}),
      JoinFields({"notes with spaces.txt", binary_mode}),
      JoinFields({"Port-1.2.0-linux-x64.zip", crlf}),
      JoinFields({"missing.zip", text_mode}),
  };
}

void CheckInput(std::string_view input) {
  const std::vector<std::string_view> fields = SplitFields(input, 2);
  const std::string_view name = fields[0];
  const std::string_view list = fields[1];
  const std::string digest = FindSha256SumsLine(list, name);

  std::string expected;
  for (std::size_t start = 0; start <= list.size() && expected.empty();) {
    std::size_t end = list.find('\n', start);
    std::string_view line = list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (LineNames(line, name)) expected = Lower(line.substr(0, 64));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  QST_FUZZ_CHECK(digest == expected);
  QST_FUZZ_CHECK(digest.empty() || (digest.size() == 64 && IsHex(digest) && Lower(digest) == digest));
}

}  // namespace qst::fuzz
