// Where the program keeps its files on the host: the folder that becomes
// the device root, and the copy of the files shipped beside the executable
// into the program's folder under it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The host folder of the device root: $ORVALIS_ROOT (a relative value taken
// from the working folder), else $XDG_DATA_HOME/orvalis, else
// $HOME/.local/share/orvalis (those two are passed over when unset or not
// absolute).  Created when missing, the folders made for it readable by the
// user alone.  A folder that is the file system's root, is owned by someone
// else, or that others may write to is refused.  Empty when no folder could
// be chosen or made; error then tells why, naming the folder.
std::string chooseRootFolder(std::string& error);

// As above, writing the reason for an empty answer to standard error.
std::string chooseRootFolder();

// A host path as a user gives it on the command line, absolute: a relative
// one is taken from the working folder, "." and ".." are resolved, and so
// are the links of the part that exists, as the device root's own are, so
// that a path under the root is seen to be under it.  Empty when the
// working folder is unknown.
std::string absoluteHostPath(const std::string& path);

// Whether the host path names a folder (links followed).
bool isHostFolder(const std::string& path);

// Creates the host folder and its missing parents (mode 0700 for those it
// makes).  True when it exists as a folder afterwards; else error names the
// folder that could not be made and tells why.
bool makeHostFolder(const std::string& folder, std::string& error);
bool makeHostFolder(const std::string& folder);

// Copies each regular file of from whose name wanted accepts into to, when
// it is missing there or its contents differ from the source's (compared
// byte for byte: a copy damaged in place keeps its size and may have a
// newer time); a copy takes the source's modification time and
// permissions.  A copy is written to a temporary file of its own beside
// the target, flushed to disk and then renamed over it, so a target is
// never left half written, even with several instances installing at once;
// a link standing at a target is replaced, never followed.  A folder to
// that is owned by someone else or that others may write to is refused.
// A file that fails does not stop the others: failures gets one line for
// each, naming the file.  Returns the number of files copied, or -1 when a
// folder could not be read or was refused or any copy failed.
int installFiles(const std::string& from, const std::string& to,
                 const std::function<bool(const std::string& name)>& wanted,
                 std::vector<std::string>& failures);

// As above, writing each failure to standard error.
int installFiles(const std::string& from, const std::string& to,
                 const std::function<bool(const std::string& name)>& wanted);

// Puts a copy of the regular files of from that wanted accepts into the
// folder to, all of them or none: they are first copied as installFiles
// copies them into a new hidden folder beside to, which then becomes to
// (mode 0755) by one rename when to is missing; an existing to (it must be
// private, as installFiles asks) receives them one by one, none ever
// replacing an entry already there.  Whatever fails takes back the files
// moved so far and removes the hidden folder, so that to is left as it was;
// failures gets one line for each failure, naming the file or folder.  The
// parent of to must exist.  Returns the number of files put into to (0 when
// from holds none that is wanted), or -1.
int installFolder(const std::string& from, const std::string& to,
                  const std::function<bool(const std::string& name)>& wanted,
                  std::vector<std::string>& failures);

}  // namespace platform
