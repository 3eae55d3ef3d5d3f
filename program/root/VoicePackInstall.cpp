/*
 * Collects the names of the pack folders first and then copies them one by one, so a pack that
 * fails does not keep the later ones from being tried. Messages are appended to the caller's
 * vector, which is not cleared here.
 */
#include "program/root/VoicePackInstall.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/log/Log.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "platform/ProgramFolder.h"

namespace program {

int installBuiltInVoicePacks(const std::string& shippedFolder, const std::string& targetFolder,
                             std::vector<std::string>& failures) {
    // A folder that is not there counts as nothing shipped, so no failure is recorded.
    if (!platform::isHostFolder(shippedFolder)) return 0;
    std::vector<std::string> packs;
    std::error_code error;
    for (std::filesystem::directory_iterator it(shippedFolder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.' && it->is_directory(error)) packs.push_back(name);
    }
    // A listing that broke off returns before anything is copied, even when some packs were
    // already found.
    if (error) {
        failures.push_back(shippedFolder + ": " + error.message());
        return -1;
    }
    // Directory iteration has no specified order; sorting keeps the order of copies and failure
    // messages the same between runs.
    std::sort(packs.begin(), packs.end());
    int copied = 0;
    bool failed = false;
    for (const std::string& pack : packs) {
        const std::string target = targetFolder + "/" + pack;
        std::string why;
        if (!platform::makeHostFolder(target, why)) {
            failures.push_back(why);
            failed = true;
            continue;
        }
        const int n = platform::installFiles(
            shippedFolder + "/" + pack, target,
            [](const std::string& name) { return !name.empty() && name[0] != '.'; }, failures);
        if (n < 0)
            failed = true;
        else
            copied += n;
    }
    if (copied > 0)
        os::Log::printf(u"voice: installed %d files of the built-in voice packs into %ls", copied,
                        os::fromUtf8(targetFolder.data(), targetFolder.size()));
    // One failure outweighs the count: packs giving 2, -1 and 1 log 3 files but return -1.
    return failed ? -1 : copied;
}

}  // namespace program
