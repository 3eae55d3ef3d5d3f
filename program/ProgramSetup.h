// The program's main, apart from the allocator choice that must sit in the
// executable's own unit.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace program {

class StartupParts;

// Blocks the termination signals before any thread starts, makes the
// device root, installs the program's files into its Program folder, and
// runs the window layer with the navigator; the exit code (3 when a fault
// or exception ended the navigator's run).
int runProgram(int argc, char** argv);
// The same with other parts behind the navigator (the tests' recording
// parts); makeParts runs on the application thread.
using PartsFactory = std::function<std::unique_ptr<StartupParts>()>;
int runProgram(int argc, char** argv, const PartsFactory& makeParts);

// Whether the file of that name is one the build places beside the
// executable, which start-up copies into the Program folder.
bool isProgramFile(const std::string& name);

}  // namespace program
