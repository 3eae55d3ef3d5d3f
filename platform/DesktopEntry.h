// The program's desktop entry: what makes the user's desktop start the
// program for the links it serves ("geo:" and the navigation schemes), with
// the link as its argument.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The link schemes the entry registers the program for.
const std::vector<std::string>& desktopLinkSchemes();

// The text of the entry for the executable: it starts the executable with
// the link (%u) and names every scheme of desktopLinkSchemes as a
// "x-scheme-handler/" type.
std::string desktopEntryText(const std::string& executable);

// The folder of the user's own desktop entries: $XDG_DATA_HOME/applications,
// else $HOME/.local/share/applications; empty when neither is usable.
std::string desktopEntryFolder();

// Writes the entry as "orvalis.desktop" into folder (made when missing),
// unless it is there with the same text already; written under a temporary
// name, then renamed, so a desktop never reads half an entry.  When the
// entry changed, the desktop's list of link handlers of the folder is made
// again (update-desktop-database, when it is installed).  False with error
// naming the file and the reason when it could not be written.
bool installDesktopEntry(const std::string& folder, const std::string& executable, std::string& error);

}  // namespace platform
