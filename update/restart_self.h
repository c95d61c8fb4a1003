#pragma once
// Starting the launcher's program again after it updated itself.
namespace qst {

// Starts a new instance of the program file the launcher was started from, with the same arguments, the
// same environment and working folder, and does not wait for it. The caller ends the running launcher after
// a true result.
bool RestartSelf();

}  // namespace qst
