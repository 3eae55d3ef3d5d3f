/*
 * Looks for the log folder on each call, so one deleted in the meantime is created again.
 */
#include "base/system/LogFolder.h"

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/text/String.h"

namespace os {

void LogFolder::folder(String& path) {
    const Path logs(u"\\Logs");
    if (!File::exists(logs)) File::createDirectory(logs, true);
    path = logs.text();
}

}  // namespace os
