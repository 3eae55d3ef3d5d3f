/*
 * Streams the raw file buffer into a string, so blanks and line ends survive.
 */
#include "platform/testing/HostFiles.h"

#include <fstream>
#include <sstream>

namespace platform::testing {

std::string readHostFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace platform::testing
