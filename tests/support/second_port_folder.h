#pragma once
// The second port's folder under the base folder is one place for every test program of a build, and ctest runs
// tests side by side. A test that installs, starts or removes the second port there holds this lock while it does.
#include <string>

namespace qst::test {

class SecondPortFolderLock {
 public:
  // Waits until no other test holds the lock; the folder is then emptied for this test.
  SecondPortFolderLock();
  // Empties the folder again and lets the next test in.
  ~SecondPortFolderLock();
  SecondPortFolderLock(const SecondPortFolderLock&) = delete;
  SecondPortFolderLock& operator=(const SecondPortFolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace qst::test
