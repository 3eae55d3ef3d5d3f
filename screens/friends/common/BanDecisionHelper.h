// The popup menu that asks a group's owner what to do with a member (show
// the profile, unban, ban for a day or a week, ban and remove), and the
// carrying out of the answer through the groups manager.  The menu's name is
// its translation context; the decision object lives on the caller's stack
// for one question and holds what was picked once the menu closed.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "ui/menus/MenuDlg.h"

namespace ui {
class MenuGrid;
}

namespace screens {

class FriendsUi;

class BanDecision final : public ui::MenuOwner {
public:
    // The menu's entries, which are also the actions.
    static constexpr std::uint16_t kUnbanEntry = 2;
    static constexpr std::uint16_t kBanDayEntry = 3;
    static constexpr std::uint16_t kBanWeekEntry = 4;
    static constexpr std::uint16_t kBanRemoveEntry = 5;
    static constexpr std::uint16_t kProfileEntry = 6;

    // caption: the member's name; banned: the member is banned now (the
    // menu then offers only "Unban"); showProfile adds "Show profile".
    BanDecision(const os::String& caption, bool banned, bool showProfile)
        : caption_(caption), banned_(banned), showProfile_(showProfile) {}

    // Entries 2 to 6 store their action, days and remove flag; any other id
    // changes nothing.
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override;
    void onMenuOpened(ui::MenuDlg*) override {}
    void onMenuClosed(ui::MenuDlg*) override {}

    // The picked entry (0 before a pick) and its days (-1 before a pick and
    // for "Unban").
    std::int32_t action(std::int32_t& days) const {
        days = days_;
        return action_;
    }
    // Carries the decision out: unban or ban through the groups manager of
    // the friends service the screens use, or the member's details; nothing
    // for no pick.
    void apply(FriendsUi& friends, std::int32_t groupId, std::int32_t userId) const;

    bool chosen() const { return chosen_; }
    bool removes() const { return remove_; }
    bool banned() const { return banned_; }
    bool showsProfile() const { return showProfile_; }
    const os::String& caption() const { return caption_; }

private:
    bool chosen_ = false;
    std::int32_t action_ = 0;
    std::int32_t days_ = -1;
    bool remove_ = false;
    os::String caption_;
    bool banned_;
    bool showProfile_;
};

class BanDecisionHelper {
public:
    static constexpr const char16_t* kName = u"BanDecisionHelper";

    // Runs the menu modally; whether an entry was picked.  A menu dismissed
    // without a pick leaves the decision as it was.
    static bool run(BanDecision& decision);
    // The entries the decision's flags offer, in menu order, their texts
    // translated in the menu's context.
    static void addEntries(ui::MenuGrid& menu, const BanDecision& decision);
};

}  // namespace screens
