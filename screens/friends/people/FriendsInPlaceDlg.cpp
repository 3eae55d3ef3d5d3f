/*
 * Turns a set of device ids into one row per owning user and shows the rows in a list with group
 * headers. The adapter keeps the ids it was given and rebuilds its rows from them in refill(),
 * once on construction and again when the friends list or the devices around report a change.
 * Measuring and drawing only read those rows. Devices known without an owner get no row;
 * endIteration() asks for their owners in batches, and the answer comes back as a change of the
 * devices around, which leads to the next refill. The dialog owns the adapter and has to drop the
 * list before destroying it.
 */
#include "screens/friends/people/FriendsInPlaceDlg.h"

#include <algorithm>

#include "base/collections/HashMap.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/common/AvatarDrawing.h"
#include "screens/friends/common/DeviceOrder.h"
#include "screens/friends/common/FriendsTexts.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/avatars/AvatarImages.h"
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

namespace {

constexpr std::int32_t kRowAvatarSizeClass = 1;
constexpr std::uint32_t kRowBuckets = 16;

// Own row first, then friends before other people, each group by name.
std::int32_t groupOf(const PlaceUserRow& row) {
    if (row.own) return 0;
    return row.otherPeople ? 2 : 1;
}

}  // namespace

os::String PlaceUserRow::subtitle() const {
    // The own row names its devices even when there is just one, so it never shows a time or
    // place. A friend with a phone and a car gets "2 devices: phone, car".
    if (own || deviceCount > 1) {
        const os::String count =
            os::String::format(os::trPlural(u"One device", u"%d devices", deviceCount).c_str(), deviceCount);
        return count + u": " + deviceNames;
    }
    // A single device without a position leaves the second line empty; refill() looks up no place
    // for it either.
    if (!hasPosition()) return os::String();
    const os::String when = relativeTimeText(position.time, online);
    // Without a time text the place stands alone, so that the line does not start with ": ".
    if (when.isEmpty()) return placeText;
    return when + u": " + placeText;
}

// --- FriendsAroundAdapter ----------------------------------------------------------------------

FriendsAroundAdapter::FriendsAroundAdapter(FriendsUi& friends, const std::vector<std::uint64_t>& deviceIds)
    : ui::ListAdapter(false), friends_(friends), deviceIds_(deviceIds) {
    setEmptyText(os::tr(u"No friends around."));
    for (std::int32_t which = 0; which < kBackgroundCount; ++which)
        setBackground(which, which % 2 == 0 ? img::kNpFriendsListPad : img::kNpFriendsListPadP);
    // Either manager may be absent; the list then just gets no refreshes from it. The destructor
    // repeats the same null checks.
    if (services::FriendsListManager* list = friends_.service().friendsList())
        list->addListener(&friendsWatch_);
    if (services::DevicesAroundDirectory* around = friends_.service().devicesAround())
        around->addListener(&aroundWatch_);
    refill();
}

FriendsAroundAdapter::~FriendsAroundAdapter() {
    // The managers were given the addresses of two members of this object, so both must be taken
    // back before the members go.
    if (services::DevicesAroundDirectory* around = friends_.service().devicesAround())
        around->removeListener(&aroundWatch_);
    if (services::FriendsListManager* list = friends_.service().friendsList())
        list->removeListener(&friendsWatch_);
}

void FriendsAroundAdapter::onAroundChanged() {
    // Any change of the devices around allows asking again, even one that brought no owners. A
    // change of the friends list refills too but leaves a request that is out alone.
    ownersRequested_ = false;
    refill();
}

// Groups the devices by user first and sorts the finished rows afterwards. Pointers got from row()
// do not survive a call.
void FriendsAroundAdapter::refill() {
    rows_.clear();
    unknown_.clear();
    ownRowPresent_ = false;
    bool ownSeen = false;
    bool friendsSeen = false;
    bool othersSeen = false;
    services::UserDirectory* directory = friends_.service().userDirectory();
    if (directory != nullptr) {
        services::DevicePlaceNames* places = friends_.service().placeNames();
        // Row indices by user id, in the order the users were met.
        os::HashMap<std::uint32_t, std::size_t> byUser{kRowBuckets};
        const std::shared_ptr<services::UserLookup> lookup = directory->createLookup();
        for (const std::uint64_t id : deviceIds_) {
            std::int32_t source = -1;
            // The lookup takes the low half of the id first, then the high half:
            // 0x0000000700000009 is looked up as 9 and 7.
            const services::Device* device =
                lookup->findDevice(static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(id >> 32),
                                   &source);
            // A device that no source knows is dropped here and does not enter unknown_, so its
            // owner is not asked for.
            if (device == nullptr) continue;
            // These flags are set before the owner is checked, so a device that gets no row yet
            // still counts for the headers.
            ownSeen = ownSeen || source == services::UserLookup::kOwnSource;
            friendsSeen = friendsSeen || source == services::UserLookup::kFriendsSource;
            othersSeen = othersSeen || source == services::UserLookup::kAroundSource;
            const services::User* user = device->owner();
            if (user == nullptr) {
                unknown_.push_back(id);
                continue;
            }
            // A further device of the same user adds only to the count and the names. Group,
            // avatar, online state and position stay those of the first device met.
            if (const std::size_t* index = byUser.find(user->id())) {
                PlaceUserRow& row = rows_[*index];
                ++row.deviceCount;
                row.deviceNames.append(os::String::format(u", %ls", device->displayName()));
                continue;
            }
            PlaceUserRow row;
            row.userId = static_cast<std::int32_t>(user->id());
            row.own = source == services::UserLookup::kOwnSource;
            row.otherPeople = source == services::UserLookup::kAroundSource;
            row.title = row.own ? os::tr(u"My devices") : user->displayName();
            row.avatarKey = user->avatarKey();
            row.hasAvatar = row.avatarKey != 0;
            row.online = user->online() != 0;
            row.position = device->position();
            if (places != nullptr && row.hasPosition()) row.placeText = places->placeName(*device);
            row.deviceNames = device->displayName();
            ownRowPresent_ = ownRowPresent_ || row.own;
            // Must come before the push_back, while the size still equals the index of the new
            // row. Indices are kept because growing rows_ would invalidate pointers; they hold
            // only until the sort below.
            byUser.insert(user->id(), rows_.size());
            rows_.push_back(std::move(row));
        }
    }
    // The own row has no header, so beside it one other group is enough to turn headers on.
    // Without it both friends and others are needed: friends alone get none.
    headersEnabled_ = ownSeen ? (friendsSeen || othersSeen) : (friendsSeen && othersSeen);
    const DeviceOrder order(DeviceOrder::kByName);
    // Sorting by group first is what lets headerOf() find a group's start by looking at the
    // previous row only. Rows the order holds equal stay in the order their devices were given.
    std::stable_sort(rows_.begin(), rows_.end(), [&order](const PlaceUserRow& a, const PlaceUserRow& b) {
        const std::int32_t groupA = groupOf(a);
        const std::int32_t groupB = groupOf(b);
        if (groupA != groupB) return groupA < groupB;
        const DeviceOrderEntry first{a.title, a.hasPosition() ? &a.position : nullptr, a.online};
        const DeviceOrderEntry second{b.title, b.hasPosition() ? &b.position : nullptr, b.online};
        return order.before(first, second);
    });
    // A selection past the new end falls back to the first row, or to -1 when nothing is left: row
    // 4 of a list cut to 3 rows becomes row 0. This precedes postChanged() so that the selection
    // already fits the new rows.
    if (selectedRow_ >= count()) selectedRow_ = count() > 0 ? 0 : -1;
    postChanged();
}

const PlaceUserRow* FriendsAroundAdapter::row(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(rows_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(index)];
}

os::String FriendsAroundAdapter::headerOf(std::int32_t index) const {
    const PlaceUserRow* shown = row(index);
    if (!headersEnabled_ || shown == nullptr || shown->own) return os::String();
    // For the first row this asks for index -1 and gets null, which counts as the start of a group
    // just as a preceding own row does.
    const PlaceUserRow* before = row(index - 1);
    const bool firstOfOthers = before == nullptr || before->own;
    if (!firstOfOthers && before->otherPeople == shown->otherPeople) return os::String();
    return shown->otherPeople ? os::tr(u"Other people") : os::tr(u"Your friends");
}

void FriendsAroundAdapter::endIteration() {
    // The list is about to stop showing rows: when it showed them near the
    // end, the owners of the next devices are wanted.
    if (!ownersRequested_ && !unknown_.empty() && count() < currentRow_ + kOwnersBatch) {
        if (services::DevicesAroundDirectory* around = friends_.service().devicesAround()) {
            const std::size_t take = std::min<std::size_t>(unknown_.size(), kOwnersBatch);
            const std::vector<std::uint64_t> batch(unknown_.begin(),
                                                   unknown_.begin() + static_cast<long>(take));
            // Set before the call: should the answer come during it, onAroundChanged() clears the
            // flag, and setting it afterwards would block further requests. The batch is a copy,
            // so a refill that empties unknown_ cannot touch it.
            ownersRequested_ = true;
            around->requestOwners(batch);
        }
    }
    ui::ListAdapter::endIteration();
}

std::int32_t FriendsAroundAdapter::headerHeight() {
    const graphics::Picture picture = ui::loadPicture(img::kNpFriendsListHeader);
    // Measuring and drawing both take the height from here, so the band that is drawn matches the
    // space reserved for it.
    return std::max(picture.naturalHeight, ui::skinFontHeight(kLabelFont) + 4);
}

std::int32_t FriendsAroundAdapter::measureRow(std::int32_t width, std::int32_t x) {
    const std::int32_t height = ui::ListAdapter::measureRow(width, x);
    // The header is part of the row below it, not a row of its own, so indices in the list and in
    // rows_ stay the same.
    if (height <= 0 || headerOf(currentRow_).isEmpty()) return height;
    return height + headerHeight();
}

std::int32_t FriendsAroundAdapter::drawCurrentRow(graphics::Canvas& canvas, const graphics::Rect& rect,
                                                  bool autoHeight) {
    if (currentRow_ < 0) return 0;
    const os::String header = headerOf(currentRow_);
    if (header.isEmpty()) return ui::ListAdapter::drawCurrentRow(canvas, rect, autoHeight);
    graphics::Rect whole = rect;
    // measureRow() already includes the header, so the bottom edge covers the band and the row
    // together.
    if (autoHeight) whole.y1 = whole.y0 + measureRow(rect.width(), rect.x0);
    // Limited to the space given, so the part left for the row can shrink to nothing but not turn
    // negative.
    const std::int32_t bandHeight = std::min(headerHeight(), whole.height());
    const graphics::Rect band(whole.x0, whole.y0, whole.x1, whole.y0 + bandHeight);
    ui::drawFrameBox(canvas, band, img::kNpFriendsListHeader);
    const graphics::Picture picture = ui::loadPicture(img::kNpFriendsListHeader);
    drawTextsIn(picture, canvas, graphics::Rect(band.x0 + 8, band.y0, band.x1 - 8, band.y1), header,
                os::String(), os::String());
    // The height is settled by now, hence false for autoHeight; the returned height includes the
    // header.
    ui::ListAdapter::drawCurrentRow(canvas, graphics::Rect(whole.x0, band.y1, whole.x1, whole.y1), false);
    return whole.height();
}

void FriendsAroundAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const PlaceUserRow* shown = row(currentRow());
    graphics::ImageSpec picture;
    // Without a row, an avatar key or an avatar store the picture stays empty, and the row is
    // still laid out by the same call below.
    if (shown != nullptr && shown->hasAvatar && friends_.avatars() != nullptr)
        services::requestAvatarImage(picture, shown->avatarKey, kRowAvatarSizeClass, *friends_.avatars());
    // The subtitle is made only for a row that is drawn, not measured.
    const bool drawn = shown != nullptr && !measureOnly && canvas != nullptr;
    drawAvatarRow(*this, canvas, rect, measureOnly, shown != nullptr, picture,
                  shown != nullptr && shown->online, nullptr, shown != nullptr ? shown->title : os::String(),
                  drawn ? shown->subtitle() : os::String());
}

// --- FriendsInPlaceDlg -------------------------------------------------------------------------

FriendsInPlaceDlg::FriendsInPlaceDlg(FriendsUi& friends, const std::vector<std::uint64_t>& deviceIds)
    : OneListFriendsDlg(friends.service(), os::TrText{u"Friends in place", nullptr}),
      friends_(friends),
      adapter_(std::make_unique<FriendsAroundAdapter>(friends, deviceIds)) {
    // Done in the body because the adapter exists only after the base class has been constructed.
    buildList(*adapter_);
}

FriendsInPlaceDlg::~FriendsInPlaceDlg() {
    // The list draws from the adapter, which goes before the dialog's tree.
    dropList();
    adapter_.reset();
}

void FriendsInPlaceDlg::activateRow(std::int32_t index) {
    const PlaceUserRow* chosen = adapter_->row(index);
    if (chosen == nullptr) return;
    // The chosen pointer must not be used after this call: a refill while the details are open
    // replaces the rows it points into.
    const FriendsClose child = friends_.showUserInfo(os::String(), chosen->userId);
    followChild(child.answer, child.code);
}

}  // namespace screens
