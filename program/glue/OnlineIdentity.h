// What the online services need of the program before any of them runs:
// the table of their servers and the installation's identifier.
#pragma once

#include <string>
#include <vector>

#include "base/files/Path.h"
#include "net/requests/EndpointTable.h"

namespace program {

// Reads the endpoint table into table: the host file named (ORVALIS_ENDPOINTS)
// when given, else the installed host file.  A missing installed table
// leaves the defaults quietly; a named file that cannot be read, and every
// line that cannot be taken, is told in messages ("<file>: line 3: ...").
void readEndpointTable(const char* named, const std::string& installed, net::EndpointTable& table,
                       std::vector<std::string>& messages);

// The process's table, from $ORVALIS_ENDPOINTS or "endpoints.txt" in the
// program's host folder; what goes wrong is written to standard error.
void readProcessEndpointTable(const std::string& programFolder);

// Loads or makes the installation's identifier in the settings folder and
// hands it to the application (app::setDeviceIdentifier); a problem is
// written to standard error and the log.
void loadInstallationIdentity(const os::Path& settingsFolder);

}  // namespace program
