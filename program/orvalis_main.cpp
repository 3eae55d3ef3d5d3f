// The orvalis program: chooses the device root, installs the program's files
// under it, and runs the window layer with the navigator as its application.

#if !ORVALIS_SANITIZED
#include "base/memory/GlobalOperators.h"
#endif

#include "program/root/ProgramSetup.h"

int main(int argc, char** argv) { return program::runProgram(argc, argv); }
