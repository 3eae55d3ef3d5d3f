// The program's content folders, as far as the base library needs them: the
// folder that receives the GPS text logs.
#pragma once

namespace os {

class String;

class LogFolder {
public:
    // The device path of the log folder, "\Logs" (at the device root, so in
    // the program's data folder).  Creates the folder when it is missing; a
    // folder that cannot be created is still named, and opening a file in it
    // then fails as usual.
    static void folder(String& path);
};

}  // namespace os
