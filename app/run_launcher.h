#pragma once
// The launcher's whole process life: window, toolkit, App, frame loop and shutdown.
#include <functional>
#include <string>

union SDL_Event;

namespace qst::hub {

struct HubConfig;

// Returns 0 after a normal run, 1 when the windowing library, the window or its OpenGL context failed to start,
// or when a screenshot run could not write its picture.
int RunLauncher(const HubConfig& config, int argc, char** argv);

// The text of a drop event belongs to whoever pumps it. A dropped file's path goes to `on_file`; then the text of
// any drop event (dragged text as well as a file's path) is freed. Other events are left alone.
void TakeDropEvent(SDL_Event& event, const std::function<void(const std::string& path)>& on_file);

}  // namespace qst::hub
