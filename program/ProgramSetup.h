// The program's main, apart from the allocator choice that must sit in the
// executable's own unit.
#pragma once

namespace program {

// Blocks the termination signals before any thread starts, makes the
// device root, installs the program's files into its Program folder, and
// runs the window layer with the navigator; the exit code.
int runProgram(int argc, char** argv);

}  // namespace program
