/*
 * Asks one question through a modal menu and leaves the answer in a PrivacyChoice. run hands the
 * choice to the menu as its owner, the picked entry's id reaches onMenuCommand, and run then
 * reports the choice's chosen flag.
 */
#include "screens/friends/common/PrivacySelector.h"

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "ui/menus/MenuGrid.h"

namespace screens {

namespace img = graphics::img;

// closeMenu is set before the switch, so an unknown id closes the menu too but returns before
// chosen_ is touched. Id 3, for example, stores kLocationRough and sets chosen_.
void PrivacyChoice::onMenuCommand(std::uint16_t commandId, bool& closeMenu) {
    closeMenu = true;
    switch (commandId) {
    case kExactEntry:
        privacy_ = services::kLocationExact;
        break;
    case kRoughEntry:
        privacy_ = services::kLocationRough;
        break;
    case kHiddenEntry:
        privacy_ = services::kLocationHidden;
        break;
    default:
        return;
    }
    chosen_ = true;
}

void PrivacySelector::addEntries(ui::MenuGrid& menu) {
    menu.addItem(os::tr(u"Share my exact location", kName), img::kPmFriendsPrivacyOpen,
                 img::kPmFriendsPrivacyOpenP, img::kPmFriendsPrivacyOpenD, PrivacyChoice::kExactEntry, false);
    menu.addItem(os::tr(u"Share rough location", kName), img::kPmFriendsPrivacyOpenRough,
                 img::kPmFriendsPrivacyOpenRoughP, img::kPmFriendsPrivacyOpenRoughD,
                 PrivacyChoice::kRoughEntry, false);
    menu.addItem(os::tr(u"Do not share my location", kName), img::kPmFriendsPrivacyClosed,
                 img::kPmFriendsPrivacyClosedP, img::kPmFriendsPrivacyClosedD, PrivacyChoice::kHiddenEntry,
                 false);
}

bool PrivacySelector::run(PrivacyChoice& choice) {
    // Menu id 0 is also the grid's back command: Cancel picks nothing.
    ui::PopupMenuDlg menu(&choice, {kName, kName}, std::uint16_t{0}, false);
    menu.setCaption(choice.caption());
    addEntries(*menu.menu());
    // Without an application the menu is not shown and the result is whatever the choice held
    // before, false for a fresh one.
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&menu);
    return choice.chosen();
}

}  // namespace screens
