// The history's exchange with the cloud account.  Both directions run on
// the synchronisation's thread, so nothing here shows a message: problems
// go back to the synchronisation as net::ProtoDataException.
#include <algorithm>
#include <memory>
#include <vector>

#include "base/system/Exception.h"
#include "base/threads/Mutex.h"
#include "proto/cloud/FindHistory.pb.h"
#include "proto/convert/ProtoConvert.h"
#include "search/history/HistoryStore.h"
#include "search/history/SearchHistory.h"

namespace search {
namespace {

// Fills the fields that all three kinds of item share. The item must be freshly made: position and
// points are written only when the message has them, and otherwise keep what the constructor gave.
void commonFromProto(const proto::cloud::SingleHistoryItem& message, HistoryItem& item) {
    item.name = composedOf(message.name());
    item.description = composedOf(message.description());
    // An absent scale becomes -1, which keeps it apart from a scale of 0 that was really sent.
    item.scale = message.has_scale() ? static_cast<std::int32_t>(message.scale()) : -1;
    if (message.has_position()) {
        const os::Point point = proto::ProtoConvert::pointFromProto(message.position());
        item.x = point.x;
        item.y = point.y;
    }
    item.kind = message.has_object_kind() ? message.object_kind() : kHistoryKindPoint;
    item.type = message.has_object_type() ? static_cast<std::int32_t>(message.object_type()) : 0;
    item.useCount = message.has_detail_value() ? message.detail_value() : 0;
    item.time = message.has_time() ? proto::ProtoConvert::timeFromProto(message.time()) : os::DateTime();
    // Without points the pointer is left as it was instead of being set to an empty list.
    if (message.points_size() > 0) {
        auto points = std::make_shared<std::vector<os::Point>>();
        points->reserve(static_cast<std::size_t>(message.points_size()));
        for (const auto& point : message.points())
            points->push_back(proto::ProtoConvert::pointFromProto(point));
        item.points = std::move(points);
    }
}

// The type field chooses the item's class, and the matching sub-message must be there. The
// presence check matters because protobuf answers a read of an absent sub-message with a default
// one, which would pass as an item with empty fields.
std::unique_ptr<HistoryItem> itemFromProto(const proto::cloud::HistoryItem& wrapper) {
    switch (wrapper.type()) {
    case proto::cloud::HISTORY_SINGLE: {
        if (!wrapper.has_single()) throw net::ProtoDataException(u"Expected SingleHistoryItem");
        auto item = std::make_unique<HistoryItem>();
        commonFromProto(wrapper.single(), *item);
        return item;
    }
    case proto::cloud::HISTORY_OBJECT: {
        if (!wrapper.has_object()) throw net::ProtoDataException(u"Expected ObjectHistoryItem");
        const proto::cloud::ObjectHistoryItem& object = wrapper.object();
        auto item = std::make_unique<HistoryObjectItem>();
        commonFromProto(object.item(), *item);
        // The address fields do not follow the letters: address_1 to address_4 go to d, e, b and c
        // in that order. The same order must hold when an item is exported, or an exchange would
        // swap parts of the address.
        item->a = object.name();
        item->d = object.address_1();
        item->e = object.address_2();
        item->b = object.address_3();
        item->c = object.address_4();
        item->f = object.extra_text();
        // Comes last, when all the parts are filled in.
        item->rebuildTexts();
        return item;
    }
    case proto::cloud::HISTORY_STREET: {
        if (!wrapper.has_street()) throw net::ProtoDataException(u"Expected StreetHistoryItem");
        const proto::cloud::StreetHistoryItem& street = wrapper.street();
        auto item = std::make_unique<HistoryStreetItem>();
        commonFromProto(street.item(), *item);
        item->s1 = street.title();
        item->s2 = street.subtitle();
        item->rebuildTexts();
        return item;
    }
    }
    // Reached for a type value that no case handles. The exception ends the whole import, not just
    // this item.
    throw net::ProtoDataException(u"Unknown FindHistory proto object type");
}

// Newest first; among equal times the greater name first.
bool newerThan(const std::unique_ptr<HistoryItem>& a, const std::unique_ptr<HistoryItem>& b) {
    const int byTime = os::DateTime::compare(a->time, b->time);
    if (byTime != 0) return byTime > 0;
    // The strict comparison gives false for two equal items in both directions, as
    // std::stable_sort requires. With equal times, "Beta" comes before "Alpha".
    return a->name.text().compareRange(b->name.text()) > 0;
}

// An item used six times comes before one used twice, whatever their times; only equal counts are
// settled by newerThan.
bool usedMoreThan(const std::unique_ptr<HistoryItem>& a, const std::unique_ptr<HistoryItem>& b) {
    if (a->useCount != b->useCount) return a->useCount > b->useCount;
    return newerThan(a, b);
}

void fillPart(const HistoryList& list, proto::cloud::HistoryItems& part) {
    for (const auto& item : list) item->toProto(*part.add_items());
}

}  // namespace

// Appends in the message's order and sorts nothing. When an item is rejected, those before it are
// already in the list, so the caller must drop the list on an exception.
void SearchHistory::importProto(const proto::cloud::HistoryItems& part, HistoryList& into) {
    for (const proto::cloud::HistoryItem& wrapper : part.items()) into.push_back(itemFromProto(wrapper));
}

// Reads both lists under the lock and builds the message from these copies after releasing it.
void SearchHistory::exportForCloud(proto::cloud::FindHistoryItems& message) {
    HistoryList history, favourites;
    {
        os::MutexLock hold(lock());
        history_store::LoadResult loaded;
        bool noFile = false;
        try {
            loaded = history_store::readStored(&history, &favourites, noFile);
        } catch (const os::Exception& error) {
            // The synchronisation is to see one type of exception, so a failure to read is passed
            // on as that type with its text.
            throw net::ProtoDataException(error.messageText());
        }
        // With no history file yet, an empty one is written and the export goes on with empty
        // lists.
        if (noFile) history_store::saveLocked(HistoryList(), HistoryList(), false);
        // A file that cannot be read must not reach the account as an
        // emptied history.
        if (!loaded.problem.isEmpty()) throw net::ProtoDataException(loaded.problem);
    }
    // Cleared only after the reading has succeeded, so a failed export leaves the caller's message
    // as it was.
    message.Clear();
    // Both parts go even when empty, so that a history emptied here is
    // emptied in the account too.
    fillPart(history, *message.mutable_history());
    fillPart(favourites, *message.mutable_favorites());
}

// Replaces the lists that the message carries and keeps the other. A part that is present but
// empty empties its list. All items are converted and sorted before the lock is taken, so a
// rejected message changes nothing in the file.
void SearchHistory::importFromCloud(const proto::cloud::FindHistoryItems& message) {
    const bool hasHistory = message.has_history();
    const bool hasFavourites = message.has_favorites();
    if (!hasHistory && !hasFavourites) return;

    HistoryList history, favourites;
    try {
        if (hasHistory) importProto(message.history(), history);
        if (hasFavourites) importProto(message.favorites(), favourites);
    } catch (const os::IOException& error) {
        throw net::ProtoDataException(error.messageText());
    }
    // The order in the message is not relied on: the history is stored newest first and the
    // favourites most used first.
    std::stable_sort(history.begin(), history.end(), newerThan);
    std::stable_sort(favourites.begin(), favourites.end(), usedMoreThan);

    // Held from loading the list that stays until both are saved, so that no other holder of the
    // lock can change the file in between.
    os::MutexLock hold(lock());
    if (hasHistory && hasFavourites) {
        history_store::saveLocked(history, favourites, history_store::currentFileDamaged());
    } else if (hasHistory) {
        // Only the favourites are loaded, because the history has just come from the cloud and
        // must not be overwritten. The branch below does the reverse.
        const history_store::LoadResult loaded = history_store::loadLocked(nullptr, &favourites);
        // The state of the current file, as found on loading, is handed on to the save.
        history_store::saveLocked(history, favourites, loaded.currentDamaged);
    } else {
        const history_store::LoadResult loaded = history_store::loadLocked(&history, nullptr);
        history_store::saveLocked(history, favourites, loaded.currentDamaged);
    }
}

}  // namespace search
