#pragma once
// A game controller the test plugs in: SDL's virtual joystick of the game-controller type, with every axis and
// button of one. SDL reports it added like a real one; its buttons are set with SDL_JoystickSetVirtualButton.
namespace qst::test {

// The new device's joystick index, or -1 (SDL_GetError says why). SDL's joystick subsystem must be running.
int AttachVirtualPad(const char* name);

}  // namespace qst::test
