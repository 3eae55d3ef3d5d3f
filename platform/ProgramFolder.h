// Where the program keeps its files on the host: the folder that becomes
// the device root, and the copy of the files shipped beside the executable
// into the program's folder under it.
#pragma once

#include <functional>
#include <string>

namespace platform {

// The host folder of the device root: $ORVALIS_ROOT, else
// $XDG_DATA_HOME/orvalis, else $HOME/.local/share/orvalis (variables that
// are unset or not absolute paths are passed over).  Created when missing,
// the folders made for it readable by the user alone.  Empty when no folder
// could be chosen or made.
std::string chooseRootFolder();

// Creates the host folder and its missing parents (mode 0700 for those it
// makes).  True when it exists as a folder afterwards.
bool makeHostFolder(const std::string& folder);

// Copies each regular file of from whose name wanted accepts into to, when
// it is missing there or differs from the source in size or is older; a
// copy takes the source's modification time, so an unchanged file is not
// copied again.  A copy is written beside the target first and then renamed
// over it, so a target is never left half written.  Returns the number of
// files copied, or -1 when a folder could not be read or a copy failed.
int installFiles(const std::string& from, const std::string& to,
                 const std::function<bool(const std::string& name)>& wanted);

}  // namespace platform
