#pragma once
// The launcher's whole process life: window, toolkit, App, frame loop and shutdown.

namespace qst::hub {

struct HubConfig;

// Returns 0 after a normal run, 1 when the windowing library, the window or its OpenGL context failed to start.
int RunLauncher(const HubConfig& config, int argc, char** argv);

}  // namespace qst::hub
