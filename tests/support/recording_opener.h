#pragma once
// A stand-in for the desktop's opener (xdg-open) that writes down every target the shell hands it, so tests can
// see what would have been opened without starting a browser, a file manager or Steam.
#include <cstddef>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qst::test {

class RecordingOpener {
 public:
  RecordingOpener();   // takes xdg-open's place for the shell
  ~RecordingOpener();  // puts xdg-open back
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  // The targets opened so far, in order, once at least `count` have arrived (what there is after 20 s).
  std::vector<std::string> AwaitOpened(std::size_t count) const;

 private:
  TempDir dir_;
};

}  // namespace qst::test
