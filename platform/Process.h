// Starting programs and finding our own executable.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The path of the running executable (from /proc/self/exe); empty when it
// cannot be read.
std::string executablePath();

// Starts path with exactly these arguments (argv[0] is path itself, then
// arguments, each passed as one argument whatever blanks or quotes it
// holds), in this process's environment, with no descriptors inherited
// beyond standard input, output and error.  Returns the new process's id,
// or -1 when it could not be started.  The caller may reap it; nobody has
// to.
int spawnProcess(const std::string& path, const std::vector<std::string>& arguments);
// As spawnProcess, the program found by name on the PATH.
int spawnProgram(const std::string& name, const std::vector<std::string>& arguments);

}  // namespace platform
