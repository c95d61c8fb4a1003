// The launcher on the Xbox 360 test record (support/xbox_test_record.h) instead of the shipped one: the program
// that end-to-end tests of the Xbox 360 roads run. Built with the tests only; never installed.
#include "app/run_launcher.h"
#include "platform/self.h"
#include "support/xbox_test_record.h"

int main(int argc, char** argv) {
  qst::plat::CacheProgramIdentity(argc, argv);
  const qst::hub::HubConfig config = qst::test::MakeXboxTestHubConfig();
  return qst::hub::RunLauncher(config, argc, argv);
}
