#include "core/hub_config.h"
#include "app/run_launcher.h"
#include "platform/self.h"

int main(int argc, char** argv) {
  // Before anything else: the program's own path and arguments stay right even if its file is replaced later.
  qst::plat::CacheProgramIdentity(argc, argv);
  const qst::hub::HubConfig config = qst::hub::MakeHubConfig();
  return qst::hub::RunLauncher(config, argc, argv);
}
