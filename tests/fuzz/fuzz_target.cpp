/*
 * Turns a target's Seeds() and CheckInput() into a program libFuzzer can drive. Startup either
 * writes the seeds to a folder and exits, or returns so that inputs arrive one by one at
 * CheckInput(). A failed check ends in Fail(), which aborts the process.
 */
#include "fuzz/fuzz_target.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/temp_dir.h"

namespace qst::fuzz {
namespace {

// Replaces what `folder` holds by the target's seeds, one file each.
int WriteSeeds(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "fuzz: cannot make %s\n", folder.c_str());
    return 1;
  }
  const std::vector<std::string> seeds = Seeds();
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    char name[32];
    // The slash is part of the name because it is appended straight to `folder`; even a 20-digit
    // number fits the buffer.
    std::snprintf(name, sizeof name, "/seed-%03zu", i + 1);
    test::WriteFile(folder + name, seeds[i]);
  }
  std::printf("fuzz: %zu seeds in %s\n", seeds.size(), folder.c_str());
  return 0;
}

}  // namespace

void Fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "fuzz: property does not hold: %s (%s:%d)\n", condition, file, line);
  // abort() need not flush open streams.
  std::fflush(stderr);
  std::abort();
}

const std::string& ScratchDir() {
  static const test::TempDir dir;
  return dir.path();
}

// With `count` 3, "a\0b" gives "a", "b" and "". The views point into the input's bytes and must
// not outlive them.
std::vector<std::string_view> SplitFields(std::string_view input, std::size_t count) {
  std::vector<std::string_view> fields;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    std::size_t end = input.find('\0');
    fields.push_back(input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  fields.push_back(input);
  return fields;
}

// Only the last field may hold a NUL; one in an earlier field would shift the split.
std::string JoinFields(const std::vector<std::string>& fields) {
  std::string input;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) input += '\0';
    input += fields[i];
  }
  return input;
}

}  // namespace qst::fuzz

// Called before libFuzzer reads its flags (and by the replay driver): the build asks for the seeds this way.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The exit status is WriteSeeds' result, so a folder that cannot be made fails the caller's
  // step.
  if (*argc == 3 && std::strcmp((*argv)[1], "--write-seeds") == 0) std::exit(qst::fuzz::WriteSeeds((*argv)[2]));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qst::fuzz::CheckInput(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
