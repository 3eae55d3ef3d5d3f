/*
 * Turns the map's places and the online service's places into the rows of one list, nearest first.
 * The map stream passes through a cursor that drops repeats, then a merging source interleaves it
 * with the online objects and joins a place found in both. The adapter pulls objects from that
 * source in steps, and a painter draws them as rows. Rows are bare pointers to objects the sources
 * own, so they are cleared before a source is replaced or rewound. A shared searching flag keeps
 * the list from reading the source while a load is running.
 */
#include "screens/search/NearestResultStream.h"

#include <algorithm>
#include <cstdlib>

#include "base/collections/StringMap.h"
#include "base/system/Geo.h"
#include "base/text/PatternMatcher.h"
#include "base/text/SearchPattern.h"
#include "base/text/TextMatch.h"
#include "base/text/Translate.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/ComposedText.h"
#include "map/formats/objects/ObjectInfoExtras.h"
#include "screens/dialogs/objects/ObjectRecords.h"
#include "screens/dialogs/objects/SearchResultLists.h"
#include "screens/mapscreen/NamePair.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "search/poi/PoiCategories.h"
#include "settings/Settings.h"

namespace screens {

namespace {

std::uint16_t mapLanguage() {
    return static_cast<std::uint16_t>(settings::Settings::instance().MapLanguage.get());
}

// A found object of our own with the identity and information of another:
// streams below may recycle theirs as they advance.
map::FoundObject* copyFoundObject(map::FoundObject& from) {
    map::FoundObject* to = map::FoundObject::acquire();
    to->position = from.position;
    to->mapNumber = from.mapNumber;
    to->objectIndex = from.objectIndex;
    to->objectKey[0] = from.objectKey[0];
    to->objectKey[1] = from.objectKey[1];
    to->kind = from.kind;
    to->typeCode = from.typeCode;
    to->tag = from.tag;
    to->routeDistance = from.routeDistance;
    to->bearing = from.bearing;
    to->routeCost = from.routeCost;
    to->requestId = from.requestId;
    to->context[0] = from.context[0];
    to->context[1] = from.context[1];
    to->dataReference = from.dataReference;
    to->categoryIndex = from.categoryIndex;
    to->matchStart = from.matchStart;
    to->center = from.center;
    to->setPartsMask(from.partsMask());
    to->setPriority(from.priority());
    if (from.routeGeometry() != nullptr) to->setRouteGeometry(*from.routeGeometry());
    // The information is asked for before isResolved() is tested, so an object that this call
    // resolves is copied with its information.
    const map::ObjectInfo& info = map::FoundObject::info(from);
    if (from.isResolved()) map::FoundObject::setInfo(*to, info);
    // The extra texts travel; a shape is read again on demand.
    if (map::ObjectHandle* handle = from.handleObject()) {
        if (const os::StringMap* contacts = handle->contacts()) {
            auto extras = std::make_unique<map::ObjectInfoExtras>();
            // The contacts are copied, not shared, so the new object does not depend on the handle
            // of the old one.
            extras->setContacts(std::make_unique<os::StringMap>(*contacts));
            map::FoundObject::setHandle(*to, extras.release());
        }
    }
    return to;
}

const os::StringMap* contactsOf(map::FoundObject& object) {
    return map::FoundObject::handle(object).contacts();
}

}  // namespace

FoundObjectSource::~FoundObjectSource() = default;

// --- NearestDedupCursor ------------------------------------------------------------------------

NearestDedupCursor::NearestDedupCursor(std::unique_ptr<map::FoundObjectIterator> source,
                                       std::uint16_t language)
    : source_(std::move(source)), language_(language) {}

// An object the cursor owns sits in just one of these places at a time, so each is released once.
NearestDedupCursor::~NearestDedupCursor() {
    for (map::FoundObject* object : history_) map::FoundObject::release(object);
    for (map::FoundObject* object : lookAhead_) map::FoundObject::release(object);
    for (map::FoundObject* object : holding_) map::FoundObject::release(object);
    map::FoundObject::release(current_);
}

// Peeks at the next object without using it up: repeated calls give the same one until advance().
// Objects set aside by collapse() come before anything new from the source, and a new one is
// copied first because the source may reuse its own.
map::FoundObject* NearestDedupCursor::take() {
    if (!lookAhead_.empty()) return lookAhead_.front();
    if (current_ != nullptr) return current_;
    if (!source_) return nullptr;
    map::FoundObject* below = source_->current();
    if (below == nullptr) return nullptr;
    current_ = copyFoundObject(*below);
    return current_;
}

void NearestDedupCursor::advance() {
    // Whoever advances past an object holds it from here on.
    if (!lookAhead_.empty()) {
        lookAhead_.erase(lookAhead_.begin());
        return;
    }
    if (current_ == nullptr) return;
    // Dropped without a release, since the caller that took the object now owns it.
    current_ = nullptr;
    if (source_) source_->next();
}

// Returns the next distinct object and drops its repeats. Repeats need not be neighbours, so it
// reads on through the objects that are no farther and sets the different ones aside. For A at 50,
// B at 50, A at 50 and C at 80, it returns A, releases the second A, keeps B for the next call and
// stops at C, which stays unread.
map::FoundObject* NearestDedupCursor::collapse() {
    map::FoundObject* o = take();
    if (o == nullptr) return nullptr;
    advance();
    holding_.clear();
    bool hasName = !map::FoundObject::info(*o).names.find(language_).isEmpty();
    for (;;) {
        map::FoundObject* s = take();
        if (s == nullptr) break;
        const map::ObjectInfo& kept = map::FoundObject::info(*o);
        const map::ObjectInfo& seen = map::FoundObject::info(*s);
        if (sameObject(kept, seen)) {
            advance();
            // Of two copies of one object, the first with a name in the map language is kept; a
            // nameless one gives way to it.
            if (!hasName && !seen.names.find(language_).isEmpty()) {
                map::FoundObject::release(o);
                o = s;
                hasName = true;
            } else {
                map::FoundObject::release(s);
            }
            continue;
        }
        // A farther object stays next in line.
        if (s->priority() > o->priority()) break;
        advance();
        holding_.push_back(s);
    }
    // Objects set aside go back in the order they were read, so the next call starts with the
    // first of them.
    lookAhead_.insert(lookAhead_.end(), holding_.begin(), holding_.end());
    holding_.clear();
    return o;
}

// Objects handed out stay in history_ until the cursor is destroyed. Pointers held by the rows
// therefore stay valid, and a position below the end of the history is answered without reading
// the source again.
map::FoundObject* NearestDedupCursor::current() {
    if (position_ < history_.size()) return history_[position_];
    map::FoundObject* next = collapse();
    if (next == nullptr) return nullptr;
    history_.push_back(next);
    return next;
}

map::FoundObject* NearestDedupCursor::next() {
    // The position moves only past an object already handed out, so next() before any current()
    // gives the first object, and at the end it stays put.
    if (position_ < history_.size()) ++position_;
    return current();
}

// --- FoundObjectVectorSource -------------------------------------------------------------------

FoundObjectVectorSource::FoundObjectVectorSource(const map::ObjectTypeSet* types) : types_(types) {}

FoundObjectVectorSource::~FoundObjectVectorSource() { clearObjects(); }

// Releases the objects, so pointers handed out earlier must not be used after this.
void FoundObjectVectorSource::clearObjects() {
    for (map::FoundObject* object : objects_) map::FoundObject::release(object);
    objects_.clear();
    index_ = 0;
}

map::FoundObject* FoundObjectVectorSource::current() {
    return index_ < objects_.size() ? objects_[index_] : nullptr;
}

map::FoundObject* FoundObjectVectorSource::next() {
    if (index_ < objects_.size()) ++index_;
    return current();
}

// --- the online service ------------------------------------------------------------------------

namespace {
// One slot for the whole process, null until a service is installed; returned by reference so that
// install() can write to it.
NearestOnlineService*& installedOnline() {
    static NearestOnlineService* service = nullptr;
    return service;
}
}  // namespace

void NearestOnlineService::addOnlineTypes(map::ObjectTypeSet& out) {
    search::PoiCategories& categories = search::PoiCategories::instance();
    const std::int32_t hotels = categories.hotelCategory();
    if (hotels > 0) categories.fillTypeSet(hotels, out);
}

NearestOnlineService* NearestOnlineService::current() { return installedOnline(); }

// Stores the pointer without taking ownership, so the service must live as long as it is
// installed.
void NearestOnlineService::install(NearestOnlineService* service) { installedOnline() = service; }

// --- OnlinePoiSource ---------------------------------------------------------------------------

OnlinePoiSource::OnlinePoiSource(const os::Point& center, const os::String& text,
                                 std::vector<char16_t>* nextChars, const map::ObjectTypeSet* types)
    : FoundObjectVectorSource(types), nextChars_(nextChars), query_{center, text} {
    refill();
}

OnlinePoiSource::~OnlinePoiSource() = default;

namespace {

// Whether the search types take in any type of the online category.
bool takesOnlineTypes(const map::ObjectTypeSet* types, NearestOnlineService& service) {
    // A null type set means no restriction.
    if (types == nullptr) return true;
    map::ObjectTypeSet online;
    service.addOnlineTypes(online);
    map::ObjectKey key;
    for (bool more = online.first(key); more; more = online.next(key)) {
        if (types->containsRange(key)) return true;
        // A key with subtype 0 also counts when the set holds its type as a whole; a single match
        // is enough.
        if (key.subtype == 0 && types->contains(key.kind, key.typeCode)) return true;
    }
    return false;
}

}  // namespace

// Builds the objects anew from the records the service has at hand. Clearing comes before the
// early returns, so a service that is gone, or types it does not serve, leave the source empty and
// not pending.
void OnlinePoiSource::refill() {
    clearObjects();
    pending_ = 0;
    NearestOnlineService* service = NearestOnlineService::current();
    // Without the service (switched off, or not built) nothing is online.
    if (service == nullptr) return;
    if (!takesOnlineTypes(types_, *service)) return;
    std::vector<OnlinePoiRecord> records;
    const bool answered = service->cachedResults(OnlinePoiRecord::kNearestMask, query_, records);
    // A false answer only marks the source as pending; records that came with it are still listed
    // below.
    pending_ = answered ? 0 : 1;
    const std::uint16_t language = mapLanguage();
    os::SearchPattern pattern(query_.text, true);
    for (const OnlinePoiRecord& record : records) {
        ObjectCard card;
        record.poi.toObjectInfo(card);
        map::FoundObject* found = map::FoundObject::acquire();
        append(found);
        found->position = card.position;
        found->kind = 0;
        found->typeCode = card.typeCode;
        // The distance from the search centre is what the merge orders by and what the row shows.
        found->setPriority(os::geo::distance(card.position, query_.center));
        map::ObjectInfo info;
        info.kind = 0;
        info.typeCode = card.typeCode;
        info.name = card.name;
        // Stored under the map language because mergeDuplicates() compares names in that language.
        info.names.set(language, card.name);
        info.position = card.position;
        info.displayPosition = card.position;
        info.refPoint = card.position;
        info.address = card.address;
        info.place = card.place;
        info.street = card.street;
        info.info = record.poi.description;
        map::FoundObject::setInfo(*found, info);
        auto extras = std::make_unique<map::ObjectInfoExtras>();
        extras->setContacts(std::make_unique<os::StringMap>(card.properties));
        map::FoundObject::setHandle(*found, extras.release());

        if (nextChars_ == nullptr || query_.text.isEmpty()) continue;
        const os::TextMatch match = pattern.findIn(card.name);
        if (!match.found()) continue;
        // Collects the character that follows the typed text in the name: "Ho" found at 0 in
        // "Hotel" gives index 2, the "t". A name that ends with the match adds nothing.
        const auto after = static_cast<std::uint32_t>(match.start + match.length);
        if (after < card.name.length()) nextChars_->push_back(*card.name.charAt(after));
    }
}

// --- MergedNearestSource -----------------------------------------------------------------------

std::unique_ptr<MergedNearestSource> MergedNearestSource::create(
    std::unique_ptr<map::FoundObjectIterator> map, std::unique_ptr<FoundObjectSource> online) {
    auto cursor = std::make_unique<NearestDedupCursor>(std::move(map), mapLanguage());
    return std::make_unique<MergedNearestSource>(std::move(cursor), std::move(online));
}

MergedNearestSource::MergedNearestSource(std::unique_ptr<FoundObjectSource> map,
                                         std::unique_ptr<FoundObjectSource> online) {
    // Slot 0 is the map and slot 1 the online source, so active_ also serves as the online flag of
    // the object read. Both streams are expected to run nearest first.
    sources_[0] = std::move(map);
    sources_[1] = std::move(online);
    chooseStart();
}

MergedNearestSource::~MergedNearestSource() = default;

// Starts on the source whose first object is nearer, with a tie going to the map. The window is
// cleared without releasing anything, because its objects belong to the sources.
void MergedNearestSource::chooseStart() {
    active_ = 0;
    window_.clear();
    merged_ = 0;
    current_ = nullptr;
    fetched_ = false;
    map::FoundObject* m = sources_[0] ? sources_[0]->current() : nullptr;
    map::FoundObject* o = sources_[1] ? sources_[1]->current() : nullptr;
    if (m != nullptr && (o == nullptr || m->priority() <= o->priority())) return;
    active_ = 1;
}

void MergedNearestSource::rewind() {
    // Both sources go back before the start is chosen, since the choice compares their first
    // objects.
    if (sources_[0]) sources_[0]->rewind();
    if (sources_[1]) sources_[1]->rewind();
    chooseStart();
}

bool MergedNearestSource::isPending() { return sources_[1] && sources_[1]->isPending(); }

// One step of a two-way merge. The active source moves on, and the other takes over when its
// waiting object is nearer or the active one has run out. With map objects at 100 and 300 and an
// online one at 200, the call after 100 switches to the online source for 200, and the next
// switches back for 300. Null means both are at their end.
map::FoundObject* MergedNearestSource::takeNext(std::uint8_t& online) {
    FoundObjectSource* active = sources_[active_].get();
    FoundObjectSource* other = sources_[1 - active_].get();
    map::FoundObject* advanced = active ? active->next() : nullptr;
    map::FoundObject* waiting = other ? other->current() : nullptr;
    // Equal distances stay with the source just advanced.
    if (advanced == nullptr || (waiting != nullptr && waiting->priority() < advanced->priority())) {
        active_ = static_cast<std::uint8_t>(1 - active_);
        online = active_;
        return waiting;
    }
    online = active_;
    return advanced;
}

map::FoundObject* MergedNearestSource::popFront() {
    map::FoundObject* front = window_.front().object;
    window_.erase(window_.begin());
    return front;
}

// Used once both sources are exhausted: the remaining window is merged a single time, then handed
// out one object per call.
map::FoundObject* MergedNearestSource::drain() {
    if (window_.empty()) return nullptr;
    if (!merged_) mergeDuplicates();
    map::FoundObject* front = popFront();
    if (window_.empty()) merged_ = 0;
    return front;
}

// Gives the next object, holding objects back in window_ until no later one could be the duplicate
// of an online one. Two places whose distances from one centre differ by kWindowMetres or more
// cannot lie closer together than that, so comparing priorities is enough to know when to stop
// reading.
map::FoundObject* MergedNearestSource::fetch() {
    // The entry read last was added behind the merged ones without being compared. It is therefore
    // not handed out here but opens the next window.
    if (merged_ && window_.size() >= 2) return popFront();
    merged_ = 0;
    map::FoundObject* firstOnline = nullptr;
    map::FoundObject* lastOnline = nullptr;
    for (const Entry& entry : window_) {
        if (!entry.online) continue;
        if (firstOnline == nullptr) firstOnline = entry.object;
        lastOnline = entry.object;
    }
    std::uint8_t online = 0;
    map::FoundObject* q = nullptr;
    // The first read takes the object the source already stands on; advancing here would skip it.
    if (!fetched_) {
        fetched_ = true;
        online = active_;
        q = sources_[active_] ? sources_[active_]->current() : nullptr;
    } else {
        q = takeNext(online);
    }
    if (q == nullptr) return drain();
    for (;;) {
        if (online) {
            if (firstOnline == nullptr) firstOnline = q;
            lastOnline = q;
        }
        const float base = window_.empty() ? q->priority() : window_.front().object->priority();
        const float ref = firstOnline != nullptr ? firstOnline->priority() : q->priority();
        // The front is too near the centre to match the first online object, or, with none in the
        // window, the object just read. With a window of 50, a map place at 100 leaves as soon as
        // one at 300 is read.
        if (base + kWindowMetres <= ref) break;
        // The new object is too far out to match the last online one, so the partners of all
        // online objects in the window are in hand. With a window of 50, an online place at 120 is
        // settled once 200 is read.
        if (lastOnline != nullptr && lastOnline != q &&
            lastOnline->priority() + kWindowMetres <= q->priority()) {
            mergeDuplicates();
            break;
        }
        window_.push_back({q, online});
        q = takeNext(online);
        if (q == nullptr) return drain();
    }
    window_.push_back({q, online});
    return popFront();
}

// Joins each online object with the first map object in the window that is closer than
// kWindowMetres and has the same name in the map language. The online object stays in its place
// and takes over the map's details; the map entry leaves the window, while its object still
// belongs to the map source.
void MergedNearestSource::mergeDuplicates() {
    const std::uint16_t language = mapLanguage();
    for (std::size_t i = 0; i < window_.size(); ++i) {
        if (!window_[i].online) continue;
        map::FoundObject& h = *window_[i].object;
        const map::ObjectInfo& online = map::FoundObject::info(h);
        const os::String onlineName = online.names.get(language);
        for (std::size_t j = 0; j < window_.size(); ++j) {
            if (window_[j].online) continue;
            map::FoundObject& m = *window_[j].object;
            const map::ObjectInfo& local = map::FoundObject::info(m);
            if (!(os::geo::distance(h.position, m.position) < kWindowMetres)) continue;
            if (local.names.get(language) != onlineName) continue;

            // Online information is the base, and address parts the map knows replace it. Street
            // and house number are taken together, so a number is not paired with the other
            // source's street.
            map::ObjectInfo merged = online;
            if (!local.address.isEmpty()) merged.address = local.address;
            if (!local.place.isEmpty()) merged.place = local.place;
            if (!local.street.isEmpty() || !local.houseNumber.isEmpty()) {
                map::ComposedText street;
                formatNamePair(local.street, local.houseNumber, street);
                merged.street = street.text();
            }
            const bool wasRemembered = remembered_ != nullptr && sameObject(*remembered_, local);
            const map::ObjectHandle* handle = h.handleObject();
            if (handle != nullptr && handle->contacts() != nullptr) {
                // The merge works on a copy, and the object gets a new handle only when merge()
                // returns true.
                auto values = std::make_unique<os::StringMap>(*handle->contacts());
                const os::StringMap* localValues = contactsOf(m);
                if (localValues != nullptr && values->merge(*localValues, false)) {
                    auto extras = std::make_unique<map::ObjectInfoExtras>();
                    extras->setContacts(std::move(values));
                    map::FoundObject::setHandle(h, extras.release());
                }
            }
            map::FoundObject::setInfo(h, merged);
            if (wasRemembered) {
                // The sought place now lives on in the online object, so the search must look for
                // the merged information. The copy is kept here because remembered_ is only a
                // pointer.
                rememberedCopy_ = std::make_unique<map::ObjectInfo>(merged);
                remembered_ = rememberedCopy_.get();
            }
            window_.erase(window_.begin() + static_cast<std::ptrdiff_t>(j));
            // Erasing an earlier entry moves the online one down by one; without this step the
            // loop would skip its successor. With i = 2 and j = 0, i becomes 1 and the loop goes
            // on at 2.
            if (j < i) --i;
            break;
        }
    }
    merged_ = 1;
}

map::FoundObject* MergedNearestSource::current() {
    if (current_ == nullptr) current_ = fetch();
    return current_;
}

map::FoundObject* MergedNearestSource::next() {
    current_ = fetch();
    return current_;
}

// --- NearestResultAdapter ----------------------------------------------------------------------

// Draws the nearest list's rows as the object result lists draw theirs.
class NearestRowPainter final : public SearchResultAdapter {
public:
    explicit NearestRowPainter(NearestResultAdapter& rows) : rows_(rows) {}

    std::int32_t count() override { return rows_.count(); }
    bool item(std::int32_t row, map::ObjectInfo& out) override { return rows_.itemOf(row, out); }
    void rowDistance(std::int32_t row, float& distance, float& second) override {
        const std::pair<float, float> d = rows_.distanceOf(row);
        distance = d.first;
        second = d.second;
    }

    // The row as the list draws it: its place and state are the list's.
    void drawRow(std::int32_t row, graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
        // Selection and pressed state are taken from the list at each draw, as the painter is an
        // adapter with a state of its own.
        setSelectedRow(rows_.selectedRow());
        setPressed(rows_.isPressed());
        setCurrent(row);
        drawContent(canvas, rect, measureOnly);
        endIteration();
    }

private:
    NearestResultAdapter& rows_;
};

NearestResultAdapter::NearestResultAdapter(std::uint8_t* searching, const std::uint8_t* stop,
                                           std::int32_t routeMode)
    : searching_(searching),
      stop_(stop),
      routeMode_(routeMode),
      painter_(std::make_unique<NearestRowPainter>(*this)) {
    setEmptyText(os::tr(u"Searching, please wait..."));
}

std::int32_t NearestResultAdapter::drawCurrentRow(graphics::Canvas& canvas, const graphics::Rect& rect,
                                                  bool) {
    return ui::SearchListModel::drawCurrentRow(canvas, rect, true);
}

std::int32_t NearestResultAdapter::rowHeight() {
    // A row must have room both for the painter's drawing and for the placeholder this adapter
    // draws itself.
    return std::max(ui::SearchListModel::rowHeight(), painter_->rowHeight());
}

NearestResultAdapter::~NearestResultAdapter() {
    // The rows point into the source's objects, so they go first.
    rows_.clear();
    source_.reset();
}

// Either flag may be null and then does not count. ensureRows() raises the first one itself, so a
// call made during a load finds the adapter busy.
bool NearestResultAdapter::isBusy() const {
    return (searching_ != nullptr && *searching_ != 0) || (stop_ != nullptr && *stop_ != 0);
}

bool NearestResultAdapter::canLoadMore() {
    if (!source_) return false;
    if (isBusy()) return true;
    return source_->current() != nullptr;
}

std::int32_t NearestResultAdapter::loadStep() {
    const std::int32_t screen = pageCount();
    // At least five rows are loaded at a time: a page of 3 gives 5, a page of 9 gives 9.
    return screen < 6 ? 5 : screen;
}

std::int32_t NearestResultAdapter::loadMore() {
    if (!source_) return 0;
    const auto loaded = static_cast<std::int32_t>(rows_.size());
    if (isBusy()) {
        // Drawn before it could be read: it is read once the search is done.
        requestedRow_ = std::max(requestedRow_, loaded);
        return 0;
    }
    if (source_->current() == nullptr) return 0;
    // ensureRows() takes a row index, not a count: with 10 rows loaded and a step of 5 it asks for
    // row 14, which makes 15 rows.
    ensureRows(loaded + loadStep() - 1);
    return static_cast<std::int32_t>(rows_.size()) > loaded ? 1 : 0;
}

void NearestResultAdapter::setCurrent(std::int32_t row) {
    // Makes up for a load that was put off while busy or while drawing. It runs before the row
    // becomes current, so that the row can be drawn with its data.
    if (requestedRow_ > 0 && !isBusy()) ensureRows(requestedRow_);
    requestedRow_ = 0;
    ui::ListAdapter::setCurrent(row);
}

bool NearestResultAdapter::moveNext() { return ui::ListAdapter::moveNext(); }

void NearestResultAdapter::setSource(std::unique_ptr<FoundObjectSource> source) {
    // Old rows are dropped before the source that owns their objects.
    rows_.clear();
    source_.reset();
    asked_ = 0;
    more_ = 0;
    endReached_ = 0;
    if (!source) return;
    source_ = std::move(source);
    more_ = source_->isPending() ? 1 : 0;
    ensureRows(loadStep());
}

void NearestResultAdapter::reload() {
    rows_.clear();
    asked_ = 0;
    if (source_) {
        source_->rewind();
        more_ = source_->isPending() ? 1 : 0;
    }
    ensureRows(loadStep());
}

// Only the pointer is kept, so the item must outlive its use here. The source gets it as well,
// since a merge may replace the sought place.
void NearestResultAdapter::setRemembered(const map::ObjectInfo* item) {
    remembered_ = item;
    if (source_) source_->setRemembered(item);
}

// Loads until row n exists, or, while a remembered place is sought, until it turns up or kSeekRows
// more rows have been read.
bool NearestResultAdapter::loadRows(std::int32_t n) {
    bool found = remembered_ == nullptr || remembered_->name.isEmpty();
    seekCount_ = 0;
    const std::int32_t step = loadStep();
    bool appended = false;
    // The loop breaks before the object is added and before the source moves on, so the next call
    // resumes with that same object.
    for (map::FoundObject* object = source_->current(); object != nullptr; object = source_->next()) {
        const auto loaded = static_cast<std::int32_t>(rows_.size());
        if (!found && loaded >= n + kSeekRows) break;
        if (found && loaded > n) break;
        if (!found) {
            // A merge may have put the online copy in the sought place's stead.
            const map::ObjectInfo* sought = remembered_;
            if (auto* merged = dynamic_cast<MergedNearestSource*>(source_.get()))
                if (merged->remembered() != nullptr) sought = merged->remembered();
            if (sameObject(map::FoundObject::info(*object), *sought)) {
                found = true;
                // Rows after the found place are loaded too: from an empty list with n = 5 and a
                // step of 5, a match after 12 other rows raises n to 17.
                n = std::max(n, seekCount_ + step);
            } else {
                ++seekCount_;
            }
        }
        rows_.push_back(object);
        appended = true;
    }
    // A place that was not found puts the selection on the first row.
    if (!found) seekCount_ = 0;
    return appended;
}

bool NearestResultAdapter::ensureRows(std::int32_t n) {
    if (!source_) return false;
    if (n >= 0 && static_cast<std::size_t>(n) < rows_.size()) return true;
    ui::WaitCursor wait;
    setEmptyText(os::tr(u"Searching, please wait..."));
    if (searching_ != nullptr) *searching_ = 1;
    const bool appended = loadRows(n);
    asked_ = static_cast<std::int32_t>(rows_.size());
    // The source still stands on the first object not taken, so null here means there are no more
    // rows.
    endReached_ = source_->current() == nullptr ? 1 : 0;
    if (rows_.empty()) setEmptyText(os::tr(u"No items found"));
    // Lowered before the change is posted, so whoever reacts to it may read rows again.
    if (searching_ != nullptr) *searching_ = 0;
    if (remembered_ != nullptr) setSelectedRow(seekCount_);
    const bool loaded = n >= 0 && static_cast<std::size_t>(n) < rows_.size();
    // Also posted when nothing was added but row n does not exist, because the end of the list or
    // the empty text may have changed.
    if (appended || !loaded) postChanged();
    return loaded;
}

bool NearestResultAdapter::itemOf(std::int32_t row, map::ObjectInfo& out) {
    if (!source_ || row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return false;
    out = map::FoundObject::info(*rows_[static_cast<std::size_t>(row)]);
    return true;
}

std::pair<float, float> NearestResultAdapter::distanceOf(std::int32_t row) {
    // A second distance of -1 means there is none.
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return {0.0f, -1.0f};
    const map::FoundObject& object = *rows_[static_cast<std::size_t>(row)];
    if (routeMode_ == 0) return {object.priority(), -1.0f};
    // In route mode the priority is split into the distance along the route and the rest: priority
    // 1500 with a route distance of 1200 gives 1200 and 300.
    return {object.routeDistance, object.priority() - object.routeDistance};
}

const os::StringMap* NearestResultAdapter::attributesOf(std::int32_t row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return nullptr;
    return contactsOf(*rows_[static_cast<std::size_t>(row)]);
}

void NearestResultAdapter::setPattern(const os::SearchPattern& pattern) {
    pattern_ = std::make_unique<os::SearchPattern>(pattern);
    matcher_ = std::make_unique<os::PatternMatcher>(*pattern_, true, -1);
    // The painter holds a bare pointer and the previous matcher has just been destroyed, so it
    // must be given the new one, or null when there is no text to mark.
    painter_->setPattern(matcher_->hasQuery() ? matcher_.get() : nullptr);
}

void NearestResultAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const std::int32_t row = currentRow();
    const bool loaded = row >= 0 && static_cast<std::size_t>(row) < rows_.size();
    if (measureOnly || canvas == nullptr) {
        if (loaded) {
            painter_->drawRow(row, nullptr, rect, true);
        } else {
            // A row not loaded yet still needs a height, so it gets at least the minimum.
            rect.y1 = rect.y0 + std::max(rect.height(), minContentHeight());
        }
        return;
    }
    if (!loaded) {
        drawTexts(*canvas, rect, os::tr(u"Searching..."), os::String(), os::String());
        // The row is only noted here and loaded by the next setCurrent(), since loading changes
        // the rows and posts a change, which must not happen in the middle of drawing.
        requestedRow_ = std::max(requestedRow_, row);
        return;
    }
    painter_->drawRow(row, canvas, rect, false);
}

}  // namespace screens
