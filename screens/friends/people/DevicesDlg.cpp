/*
 * Builds the list of one user's devices and opens a device's card on the map. The adapter turns
 * what the user directory knows into rows of its own, sorts them and posts a change, once when
 * built and again when the friends list or own account reports something new. On a tap the dialog
 * asks the directory again by device id instead of using the row's position. Lookups hold locks,
 * so both paths copy what they need and let the lookup go before they continue.
 */
#include "screens/friends/people/DevicesDlg.h"

#include <algorithm>

#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/common/DeviceOrder.h"
#include "screens/friends/common/FriendsTexts.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/service/DevicePlaceNames.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/UserDirectory.h"
#include "services/friends/service/UserLookup.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace img = graphics::img;

namespace {}  // namespace

// The checks run in order of precedence: the device in hand gets its fixed text even when it has a
// position. A device seen a day ago at Harbour Street gives the time text, then ": Harbour
// Street".
os::String DeviceRow::subtitle() const {
    if (current) return os::tr(u"Your current device.");
    if (!hasPosition()) return os::String();
    const os::String when = relativeTimeText(position.time, online);
    if (when.isEmpty()) return placeText;
    return when + u": " + placeText;
}

// --- DevicesListAdapter ------------------------------------------------------------------------

DevicesListAdapter::DevicesListAdapter(FriendsUi& friends, std::int32_t userId)
    : ui::ListAdapter(false), friends_(friends), userId_(userId) {
    setEmptyText(os::tr(u"The list of devices is empty."));
    for (std::int32_t which = 0; which < kBackgroundCount; ++which)
        setBackground(which, which % 2 == 0 ? img::kNpFriendsListPad : img::kNpFriendsListPadP);
    if (services::FriendsListManager* list = friends_.service().friendsList()) list->addListener(this);
    if (services::OwnAccountManager* own = friends_.service().ownAccount()) own->addListener(this);
    // Comes last, so the first fill already has the backgrounds and the empty text, and a later
    // change reaches the listener.
    refill();
}

// Both managers keep a pointer to this adapter, so it must be taken off their lists before the
// rows go.
DevicesListAdapter::~DevicesListAdapter() {
    if (services::OwnAccountManager* own = friends_.service().ownAccount()) own->removeListener(this);
    if (services::FriendsListManager* list = friends_.service().friendsList()) list->removeListener(this);
}

// Rebuilds the rows from nothing, so a pointer or reference obtained from row() or rows() must not
// be kept across a call. An unknown user or an absent directory leaves the list empty.
void DevicesListAdapter::refill() {
    rows_.clear();
    services::UserDirectory* directory = friends_.service().userDirectory();
    services::OwnAccountManager* own = friends_.service().ownAccount();
    // Asked before the lookup takes the own account's lock.
    const std::uint64_t ownDevice = own != nullptr ? own->ownDeviceId() : services::kNoDevice;
    if (directory != nullptr) {
        services::DevicePlaceNames* places = friends_.service().placeNames();
        const std::shared_ptr<services::UserLookup> lookup = directory->createLookup();
        if (const services::User* user = lookup->findUser(static_cast<std::uint32_t>(userId_))) {
            // The devices are reached through the lookup, which ends with this block; the row
            // takes copies so that it can be drawn later.
            for (const services::Device* device : user->devices()) {
                DeviceRow row;
                row.deviceId = device->id();
                row.name = device->displayName();
                row.current = device->id() == ownDevice;
                // The device in hand counts as online even if the directory says otherwise, which
                // also affects its place in the order.
                row.online = row.current || device->online() != 0;
                row.position = device->position();
                if (places != nullptr && row.hasPosition()) row.placeText = places->placeName(*device);
                rows_.push_back(std::move(row));
            }
        }
    }
    const DeviceOrder order(DeviceOrder::kNearestFirst);
    // The entries point into the rows being compared and last for one comparison, since the sort
    // moves rows about. Rows that the order treats as equal stay in the directory's order.
    std::stable_sort(rows_.begin(), rows_.end(), [&order](const DeviceRow& a, const DeviceRow& b) {
        const DeviceOrderEntry first{a.name, a.hasPosition() ? &a.position : nullptr, a.online};
        const DeviceOrderEntry second{b.name, b.hasPosition() ? &b.position : nullptr, b.online};
        return order.before(first, second);
    });
    // The selection is an index and may now lie past the end: with row 4 selected and three rows
    // left it returns to 0, and with no rows it becomes -1.
    if (selectedRow_ >= count()) selectedRow_ = count() > 0 ? 0 : -1;
    postChanged();
}

const DeviceRow* DevicesListAdapter::row(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(rows_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(index)];
}

void DevicesListAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const DeviceRow* shown = row(currentRow());
    const graphics::ImageSpec& image =
        shown != nullptr && shown->online ? img::kPmFriendsDeviceOnline : img::kPmFriendsDeviceOffline;
    const graphics::Picture picture = ui::loadPicture(image);
    // The row is as tall as the larger of the minimum and the picture. With a minimum of 60 and a
    // picture of 40 it is 60 high, and the picture starts 10 below the top. A missing row is
    // measured with the offline picture.
    const std::int32_t height = std::max(minContentHeight(), picture.naturalHeight);
    if (measureOnly || canvas == nullptr) {
        rect.y1 = rect.y0 + height;
        return;
    }
    if (shown == nullptr) return;
    const std::int32_t top = rect.y0 + (rect.height() - picture.naturalHeight) / 2;
    const graphics::Rect at(rect.x0, top, rect.x0 + picture.naturalWidth, top + picture.naturalHeight);
    ui::drawFrameBox(*canvas, at, image);
    drawTexts(*canvas, graphics::Rect(at.x1, rect.y0, rect.x1, rect.y1), shown->name, shown->subtitle(),
              os::String());
}

// --- DevicesDlg --------------------------------------------------------------------------------

DevicesDlg::DevicesDlg(FriendsUi& friends, std::int32_t userId, const os::String& name, bool own)
    : OneListFriendsDlg(friends.service(), os::TrText{own ? u"Your devices" : u"Friend devices", nullptr}),
      friends_(friends),
      name_(name),
      adapter_(std::make_unique<DevicesListAdapter>(friends, userId)) {
    buildList(*adapter_);
}

DevicesDlg::~DevicesDlg() {
    // The list draws from the adapter, which goes before the dialog's tree.
    dropList();
    adapter_.reset();
}

void DevicesDlg::activateRow(std::int32_t index) {
    const DeviceRow* chosen = adapter_->row(index);
    if (chosen == nullptr) return;
    // The id is copied out because the row lasts only until the next refill.
    const std::uint64_t deviceId = chosen->deviceId;
    bool shown = false;
    os::Point at;
    services::UserDirectory* directory = friends_.service().userDirectory();
    services::OwnAccountManager* own = friends_.service().ownAccount();
    const std::uint64_t ownDevice = own != nullptr ? own->ownDeviceId() : services::kNoDevice;
    if (directory != nullptr) {
        // The lookup holds the sources' locks: it goes before the card opens.
        const std::shared_ptr<services::UserLookup> lookup = directory->createLookup();
        // The id goes in as two halves, low 32 bits first: 0x0000000700000003 is asked for as 3
        // and 7.
        const services::Device* device = lookup->findDevice(static_cast<std::uint32_t>(deviceId),
                                                            static_cast<std::uint32_t>(deviceId >> 32));
        if (device != nullptr && device->position().kind != services::kNoPosition && deviceId != ownDevice) {
            shown = true;
            at = device->position().point;
        }
    }
    if (shown) friends_.showDeviceCard(deviceId, name_, at);
}

}  // namespace screens
