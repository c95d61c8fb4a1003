// The launcher on the Xbox 360 test record with its five feature flags off (support/xbox_flags_off_record.h):
// the program that end-to-end tests of the flag-less Xbox 360 settings run. Built with the tests only; never
// installed.
#include "app/run_launcher.h"
#include "platform/self.h"
#include "support/xbox_flags_off_record.h"

int main(int argc, char** argv) {
  qst::plat::CacheProgramIdentity(argc, argv);
  const qst::hub::HubConfig config = qst::test::MakeXboxFlagsOffTestHubConfig();
  return qst::hub::RunLauncher(config, argc, argv);
}
