/*
 * Attaches one virtual SDL controller from a zeroed descriptor, so whatever is not set here stays
 * zero or null.
 */
#include "support/virtual_pad.h"

#include <SDL.h>

namespace qst::test {

int AttachVirtualPad(const char* name) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = name;
  return SDL_JoystickAttachVirtualEx(&desc);
}

}  // namespace qst::test
