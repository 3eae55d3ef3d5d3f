// The voice packs every build writes beside the executable ("wav", one
// folder per pack), installed into the program folder's built-in "wav"
// folder, where the voice pack registry finds them.  A newer build's packs
// replace the copies of an older one file by file, as the program's other
// files do.
#pragma once

#include <string>
#include <vector>

namespace program {

// The folder beside the executable that the build fills.
inline constexpr const char* kVoicePackFolder = "wav";

// Copies every pack folder of shippedFolder into targetFolder (host paths),
// making the folders that are missing.  Returns the number of files copied
// (0 when nothing shipped or every copy is current), or -1 when any failed;
// failures then names each.
int installBuiltInVoicePacks(const std::string& shippedFolder, const std::string& targetFolder,
                             std::vector<std::string>& failures);

}  // namespace program
