// The demo database read back with the program's own reader, as the program
// will read it: every camera written must come back from the index, from a
// search around its own point too, and decode into the record it was
// written as.  A build that loses one fails.
#pragma once

#include <string>
#include <vector>

#include "tools/speedcamdb/SpeedcamWriter.h"

namespace warnings::speedcamdb {

// What was not as written, one line each; empty when the file passed.
// hostFolder is made the device root while the file "\<fileName>" is read.
std::vector<std::string> readBackDatabase(const std::string& hostFolder, const std::string& fileName,
                                          const std::vector<Camera>& cameras, const DatabaseLayout& layout);

}  // namespace warnings::speedcamdb
