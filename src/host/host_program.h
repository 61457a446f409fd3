#pragma once

namespace quorvane {

// Runs one edition as a program: the window, the plug-ins, then the edition's
// entry; returns the exit code once the last window has closed.
int runHostProgram(int argc, char** argv, void (*entry)());

} // namespace quorvane
