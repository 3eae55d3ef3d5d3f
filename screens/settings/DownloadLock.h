// Whether a download is running, as the System page's download folder row
// asks before it lets the folder change: a running transfer keeps writing
// into the folder it started in.  Until the download manager answers, no
// download is running.
//
// Application thread only.
#pragma once

#include <functional>

namespace screens {

class DownloadLock {
public:
    // True while the download manager has an active transfer or the update
    // task manager is busy.
    using Query = std::function<bool()>;

    // An empty query puts the answer "none running" back.
    static void install(Query query);
    static bool downloadRunning();
};

}  // namespace screens
