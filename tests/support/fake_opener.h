#pragma once
// A stand-in for the desktop's opener that writes down what it was asked to open, so that tests of the shell
// helpers and of the rows that open folders never start the desktop's real handlers.
#include <string>

#include "support/temp_dir.h"

namespace qst::test {

class FakeOpener {
 public:
  FakeOpener();
  ~FakeOpener();
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

  // What the opener was given, once it has run ("" when it did not run within the wait).
  std::string Opened();

 private:
  TempDir dir_;
};

}  // namespace qst::test
