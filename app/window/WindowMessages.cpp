/*
 * Hands out process-wide numbers for message names from one locked table, counting up from
 * kFirstRegisteredMessage. Each accessor in messages registers its name on first use and keeps the
 * number in a static, so later calls skip the table.
 */
#include "app/window/WindowMessages.h"

#include <map>
#include <mutex>
#include <string>

namespace app {

namespace {

struct MessageNames {
    std::mutex mutex;
    std::map<std::u16string, std::uint32_t> ids;
    std::uint32_t next = kFirstRegisteredMessage;
};

// Built on first use, so static initialisers of other files can register names before this file's
// own have run.
MessageNames& names() {
    static MessageNames table;
    return table;
}

}  // namespace

std::uint32_t registerWindowMessage(const char16_t* name) {
    MessageNames& table = names();
    std::lock_guard<std::mutex> lock(table.mutex);
    // A null name counts as the empty one. Only a new name takes the next number: the first gets
    // 0xC000, and repeating it uses up none.
    const auto [entry, added] = table.ids.try_emplace(std::u16string(name ? name : u""), table.next);
    if (added) ++table.next;
    return entry->second;
}

namespace messages {

std::uint32_t closeWindow() {
    static const std::uint32_t id = registerWindowMessage(u"CLOSE_WINDOW");
    return id;
}

std::uint32_t updateTitle() {
    static const std::uint32_t id = registerWindowMessage(u"UPDATE_TITLE");
    return id;
}

std::uint32_t startOsMain() {
    static const std::uint32_t id = registerWindowMessage(u"START_OS_MAIN");
    return id;
}

std::uint32_t showWindow() {
    static const std::uint32_t id = registerWindowMessage(u"WindowsWindow::ms_uShowWndMessage");
    return id;
}

std::uint32_t updateWindow() {
    static const std::uint32_t id = registerWindowMessage(u"WindowsWindow::ms_uUpdateWindow");
    return id;
}

}  // namespace messages

namespace {

// Every registered message has its number before the program's main runs.
[[maybe_unused]] const bool gRegistered =
    (messages::closeWindow(), messages::updateTitle(), messages::startOsMain(), messages::showWindow(),
     messages::updateWindow(), true);

}  // namespace

}  // namespace app
