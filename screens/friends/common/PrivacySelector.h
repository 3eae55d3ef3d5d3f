// The popup menu that asks how much of the user's location one friend or
// one group may see.  The menu's name is its translation context; the
// choice object lives on the caller's stack for one question and holds what
// was picked once the menu closed.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "services/friends/service/FriendsUsers.h"
#include "ui/menus/MenuDlg.h"

namespace ui {
class MenuGrid;
}

namespace screens {

class PrivacyChoice final : public ui::MenuOwner {
public:
    // The menu's entries.
    static constexpr std::uint16_t kExactEntry = 2;
    static constexpr std::uint16_t kRoughEntry = 3;
    static constexpr std::uint16_t kHiddenEntry = 4;

    // caption: the friend's or group's name, shown as the menu's caption.
    explicit PrivacyChoice(const os::String& caption) : caption_(caption) {}

    // Entries 2, 3 and 4 store their value; any other id changes nothing.
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override;
    void onMenuOpened(ui::MenuDlg*) override {}
    void onMenuClosed(ui::MenuDlg*) override {}

    bool chosen() const { return chosen_; }
    // services::kLocationUndefined until an entry was picked.
    std::int32_t privacy() const { return privacy_; }
    const os::String& caption() const { return caption_; }

private:
    bool chosen_ = false;
    std::int32_t privacy_ = services::kLocationUndefined;
    os::String caption_;
};

class PrivacySelector {
public:
    static constexpr const char16_t* kName = u"PrivacySelector";

    // Runs the menu modally; whether an entry was picked (its value is then
    // the choice's privacy).  A menu dismissed without a pick leaves the
    // choice as it was.
    static bool run(PrivacyChoice& choice);
    // The three entries in menu order, their texts translated in the menu's
    // context.
    static void addEntries(ui::MenuGrid& menu);
};

}  // namespace screens
