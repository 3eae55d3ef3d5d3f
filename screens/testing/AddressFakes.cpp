/*
 * Keeps a small atlas of map objects, buildings and crossings in memory, answers address searches
 * from it, and records what a presenter is asked to show. Objects are added first, since items,
 * parents and handles refer to them by address or by slot number. A name search filters the
 * objects by kind, ancestry and pattern, while an item search filters one street's list. Both
 * collect their results up front, add the characters that can follow the typed text to the
 * caller's index, and return an iterator. Handles are a slot number plus filler bytes, written by
 * serialize() and checked byte for byte by restore().
 */
#include "screens/testing/AddressFakes.h"

#include <algorithm>
#include <utility>

#include "app/map/CurrentMapModule.h"
#include "base/text/Locale.h"
#include "base/text/SearchPattern.h"
#include "base/text/TextMatch.h"
#include "map/formats/objects/FoundObject.h"
#include "ui/lists/CharIndex.h"

namespace screens::testing {
namespace {

// Walks a finished list of objects that the atlas owns, so the pointers are not freed here. It
// starts on the first object, and current() is null once the end is reached, or at once for an
// empty list.
class VectorNameCursor final : public NameResultCursor {
public:
    explicit VectorNameCursor(std::vector<map::MapObject*> objects) : objects_(std::move(objects)) {}
    map::MapObject* current() override { return at_ < objects_.size() ? objects_[at_] : nullptr; }
    void advance() override {
        if (at_ < objects_.size()) ++at_;
    }

private:
    std::vector<map::MapObject*> objects_;
    std::size_t at_ = 0;
};

// Unlike the name cursor, this one owns its results: the destructor releases each found object,
// visited or not, so a pointer from current() must not be used after the iterator is gone. next()
// steps before it returns, so the first result has to be read with current().
class VectorItemIterator final : public map::FoundObjectIterator {
public:
    explicit VectorItemIterator(std::vector<map::FoundObject*> objects) : objects_(std::move(objects)) {}
    ~VectorItemIterator() override {
        for (map::FoundObject* o : objects_) map::FoundObject::release(o);
    }
    map::FoundObject* current() override { return at_ < objects_.size() ? objects_[at_] : nullptr; }
    map::FoundObject* next() override {
        if (at_ < objects_.size()) ++at_;
        return current();
    }

private:
    std::vector<map::FoundObject*> objects_;
    std::size_t at_ = 0;
};

// Walks up the parent chain, so a street counts as inside its city and its country alike. An
// object is not inside itself, and a null parent sets no limit.
bool insideOf(map::MapObject* object, map::MapObject* parent) {
    if (parent == nullptr) return true;
    for (map::MapObject* p = object->parent; p != nullptr; p = p->parent)
        if (p == parent) return true;
    return false;
}

// Whether some name of the object matches; the characters after each match
// go to next.
bool namesMatch(map::MapObject& object, const os::SearchPattern& pattern, std::vector<char16_t>& next) {
    if (pattern.cellCount() == 0) {
        // With nothing typed, the first characters can follow.
        for (const os::LocalizedName& n : object.details->names)
            if (!n.name.isEmpty())
                next.push_back(static_cast<char16_t>(os::Locale::toLower(*n.name.charAt(0))));
        return true;
    }
    bool any = false;
    for (const os::LocalizedName& n : object.details->names) {
        const os::TextMatch m = pattern.findIn(n.name);
        if (!m.found()) continue;
        // No early return here: another language's name may match as well and add a different next
        // character.
        any = true;
        // With "ber" found at the start of "Berlin", after is 0 + 3 and the character added is
        // "l". A match that reaches the end of the name adds nothing, but still counts as a match.
        const std::uint32_t after = static_cast<std::uint32_t>(m.start + m.length);
        if (after < n.name.length())
            next.push_back(static_cast<char16_t>(os::Locale::toLower(*n.name.charAt(after))));
    }
    return any;
}

// The same rule as namesMatch() for a single text. An empty text matches an empty pattern without
// adding a character.
bool textMatches(const os::String& text, const os::SearchPattern& pattern, std::vector<char16_t>& next) {
    if (pattern.cellCount() == 0) {
        if (!text.isEmpty()) next.push_back(static_cast<char16_t>(os::Locale::toLower(*text.charAt(0))));
        return true;
    }
    const os::TextMatch m = pattern.findIn(text);
    if (!m.found()) return false;
    const std::uint32_t after = static_cast<std::uint32_t>(m.start + m.length);
    if (after < text.length())
        next.push_back(static_cast<char16_t>(os::Locale::toLower(*text.charAt(after))));
    return true;
}

// The value depends on the position, 31 at index 4 and 38 at index 5, so restore() notices filler
// that was shifted or altered.
std::uint8_t fillerByte(std::size_t i) { return static_cast<std::uint8_t>((i * 7 + 3) & 0xFF); }

}  // namespace

FakeAddressAtlas::FakeAddressAtlas() = default;
FakeAddressAtlas::~FakeAddressAtlas() = default;

// The returned reference stays valid while further objects are added, because the vector holds
// pointers and not the objects themselves. Parent links and the per-street tables depend on that.
map::MapObject& FakeAddressAtlas::add(std::uint8_t kind, map::MapObject* parent, const std::u16string& german,
                                      const std::u16string& english, os::Point position, os::Rect bounds) {
    objects_.push_back(std::make_unique<map::MapObject>());
    map::MapObject& o = *objects_.back();
    o.kind = kind;
    o.parent = parent;
    o.owner = parent;
    o.mapNumber = 1;
    // Counted after the push, so ids start at 1, whereas the slot number used in handles starts at
    // 0.
    o.objectId = static_cast<std::uint32_t>(objects_.size());
    o.position = position;
    o.bounds = bounds;
    o.details.emplace();
    if (!german.empty()) o.details->names.add(kGerman, os::String(german.c_str()));
    if (!english.empty()) o.details->names.add(kEnglish, os::String(english.c_str()));
    // Set even when the German name is empty, although the names list above takes only non-empty
    // names.
    o.details->name = os::String(german.c_str());
    o.flags |= map::MapObject::kDetailsLoaded | map::MapObject::kNamesCompleted;
    o.language = kGerman;
    return o;
}

// The reference points into the street's vector, so finish changing the item before adding another
// building or house to that street, which may move the elements.
FakeAddressAtlas::Item& FakeAddressAtlas::addBuilding(map::MapObject& street, const std::u16string& name,
                                                      os::Point at, const std::u16string& address) {
    std::vector<Item>& list = buildings_[&street];
    Item item;
    // Numbered houses sit in the same list and count too: a building added after one house gets
    // 101.
    item.objectIndex = 100 + static_cast<std::uint32_t>(list.size());
    item.typeCode = 19;
    item.position = at;
    item.info.name = os::String(name.c_str());
    item.info.names.add(kGerman, item.info.name);
    item.info.address = os::String(address.c_str());
    item.info.position = at;
    item.info.typeCode = 19;
    item.info.scale = 12;
    list.push_back(item);
    return list.back();
}

// The name stays empty and the number goes into houseNumber, which the item search and the
// presenter both fall back to. The house shares the street's building list, so the two kinds come
// back in the order they were added.
FakeAddressAtlas::Item& FakeAddressAtlas::addNumberedHouse(map::MapObject& street, std::uint32_t number,
                                                           os::Point at) {
    std::vector<Item>& list = buildings_[&street];
    Item item;
    item.typeCode = StreetObjectRecord::kHouseNumberType;
    item.position = at;
    item.info.houseNumber = os::String::fromUInt(number);
    item.info.position = at;
    item.info.typeCode = StreetObjectRecord::kHouseNumberType;
    item.info.flags = map::ObjectInfo::kFlagHouseInName;
    item.info.scale = 14;
    list.push_back(item);
    return list.back();
}

// Crossings have a table of their own, read when a search asks for kind 1. Their indexes start at
// 500, apart from the buildings' 100.
FakeAddressAtlas::Item& FakeAddressAtlas::addCrossing(map::MapObject& street, const std::u16string& name,
                                                      os::Point at) {
    std::vector<Item>& list = crossings_[&street];
    Item item;
    item.objectIndex = 500 + static_cast<std::uint32_t>(list.size());
    item.kind = 1;
    item.typeCode = 0x2801;
    item.position = at;
    item.info.name = os::String(name.c_str());
    item.info.kind = 1;
    item.info.position = at;
    list.push_back(item);
    return list.back();
}

std::unique_ptr<NameResultCursor> FakeAddressAtlas::nameSearch(const os::SearchPattern& pattern,
                                                               ui::CharIndex& next, map::MapObject* parent,
                                                               std::int32_t kind) {
    ++nameSearches;
    std::vector<map::MapObject*> found;
    for (const std::unique_ptr<map::MapObject>& o : objects_) {
        // A search for cities also takes sub-areas; a search for sub-areas does not take cities.
        const bool ofKind =
            o->kind == kind || (kind == map::MapObject::kCity && o->kind == map::MapObject::kSubArea);
        if (!ofKind || !insideOf(o.get(), parent)) continue;
        // Characters are appended for matching objects alone, and nothing here clears the index or
        // removes duplicates.
        if (namesMatch(*o, pattern, next.nextLetters)) found.push_back(o.get());
    }
    return std::make_unique<VectorNameCursor>(std::move(found));
}

std::unique_ptr<map::FoundObjectIterator> FakeAddressAtlas::findAddressItems(map::MapObject& street,
                                                                             const os::SearchPattern& pattern,
                                                                             ui::CharIndex& next,
                                                                             std::int32_t kind) {
    ++itemSearches;
    // Looking up a street without items creates an empty list for it. hasAddressData() still
    // answers false then, because it also checks that the list isn't empty.
    std::vector<Item>& list = kind == 1 ? crossings_[&street] : buildings_[&street];
    std::vector<map::FoundObject*> found;
    for (const Item& item : list) {
        const os::String& text = item.info.name.isEmpty() ? item.info.houseNumber : item.info.name;
        if (!textMatches(text, pattern, next.nextLetters)) continue;
        map::FoundObject* f = map::FoundObject::acquire();
        f->mapNumber = static_cast<std::int32_t>(item.mapNumber);
        f->objectIndex = item.objectIndex;
        f->kind = item.kind;
        f->typeCode = item.typeCode;
        f->position = item.position;
        // A copy, so the atlas's own item stays as it was and can be found again by the next
        // search.
        map::ObjectInfo info = item.info;
        // A numbered house's name is empty: the list names it by its number.
        map::FoundObject::setInfo(*f, info);
        found.push_back(f);
    }
    // No match gives a null iterator, where nameSearch() returns an empty cursor; callers have to
    // test for it.
    if (found.empty()) return nullptr;
    return std::make_unique<VectorItemIterator>(std::move(found));
}

// For a street the answer depends on kind: crossings for 1, buildings and houses otherwise. For
// other objects kind is ignored and one direct child is enough.
bool FakeAddressAtlas::hasAddressData(map::MapObject& object, std::int32_t kind) {
    if (object.kind == map::MapObject::kStreet) {
        const auto& table = kind == 1 ? crossings_ : buildings_;
        const auto it = table.find(&object);
        return it != table.end() && !it->second.empty();
    }
    for (const std::unique_ptr<map::MapObject>& o : objects_)
        if (o->parent == &object) return true;
    return false;
}

// A country without an entry of its own gets 0x00F.
std::uint32_t FakeAddressAtlas::addressFormat(map::MapObject& country) {
    const auto it = formats_.find(&country);
    return it != formats_.end() ? it->second : 0x00F;
}

// Lists the ancestors from the nearest outwards, without the object's own name: a street in a city
// in a country gives "city, country". An object without a parent gives an empty text.
os::String FakeAddressAtlas::descriptionText(map::MapObject& object, std::uint16_t language, std::uint8_t) {
    os::String out;
    for (map::MapObject* p = object.parent; p != nullptr; p = p->parent) {
        if (!out.isEmpty()) out.append(os::String(u", "));
        out.append(p->getLocalizedName(language));
    }
    return out;
}

// The slot number goes out lowest byte first: slot 258 becomes 2, 1, 0, 0. An object that isn't in
// the atlas gets the number just past the last slot, which restore() refuses as long as no object
// is added in between.
std::vector<std::uint8_t> FakeAddressAtlas::serialize(map::MapObject& object, std::int32_t) {
    std::uint32_t index = 0;
    for (; index < objects_.size(); ++index)
        if (objects_[index].get() == &object) break;
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
                                     static_cast<std::uint8_t>(index >> 16),
                                     static_cast<std::uint8_t>(index >> 24)};
    const auto length = handleLengths_.find(&object);
    // Filler continues from index 4 up to the length set for the object. A set length below 4 cuts
    // nothing off.
    if (length != handleLengths_.end())
        for (std::size_t i = out.size(); i < length->second; ++i) out.push_back(fillerByte(i));
    return out;
}

map::MapObject* FakeAddressAtlas::restore(const std::uint8_t* bytes, std::size_t length,
                                          map::MapObject* parent) {
    // Counts failed attempts as well, since it comes before the checks.
    ++restores;
    if (length < 4) return nullptr;
    // The top byte is widened to unsigned before the shift, since a value of 128 or more shifted
    // by 24 doesn't fit a signed int.
    const std::uint32_t index =
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    if (index >= objects_.size()) return nullptr;
    map::MapObject* object = objects_[index].get();
    // Lets a test make a chosen object fail although its handle is intact.
    if (std::find(unrestorable.begin(), unrestorable.end(), object) != unrestorable.end()) return nullptr;
    // The whole handle must come back, byte for byte.
    const auto expected = handleLengths_.find(object);
    // At least 4, to agree with serialize(), which writes the four slot bytes even when a shorter
    // length is set.
    const std::size_t want =
        expected != handleLengths_.end() ? std::max<std::size_t>(expected->second, 4) : 4;
    if (length != want) return nullptr;
    for (std::size_t i = 4; i < length; ++i)
        if (bytes[i] != fillerByte(i)) return nullptr;
    // The parent may be any ancestor, not just the direct one. Passing the object itself as parent
    // fails.
    if (parent != nullptr && !insideOf(object, parent)) return nullptr;
    return object;
}

std::int32_t FakeAddressAtlas::scaleLevelShowing(const os::Rect& bounds) {
    // Wider bounds need a smaller scale level.
    std::int64_t span = std::max<std::int64_t>(static_cast<std::int64_t>(bounds.x1) - bounds.x0,
                                               static_cast<std::int64_t>(bounds.y1) - bounds.y0);
    std::int32_t level = kMaxScaleLevel;
    // Each halving costs one level: a span of 1000 goes through 500, 250 and 125 to 62, four
    // levels below the maximum. Spans up to 64 keep the maximum, and very wide ones stop at level
    // 0.
    while (span > 64 && level > 0) {
        span /= 2;
        --level;
    }
    return level;
}

// Only announces the closing. The objects and items stay in place, so pointers a test holds remain
// usable afterwards.
void FakeAddressAtlas::closeMap() {
    app::MapClosingEvent event;
    events_.dispatch(event);
}

void RecordingPresenter::showMapObject(map::MapObject& object, const os::String& name, const os::Point& point,
                                       std::int32_t scaleLevel) {
    Shown s;
    s.name = name;
    s.point = point;
    s.scaleLevel = scaleLevel;
    // Keeps the address, not a copy, so the record can be followed only while the object exists.
    s.object = &object;
    shown.push_back(s);
}

// Copies the info, so the record doesn't depend on the found object it came from. A house without
// a name is recorded under its number, the same text the item search matches.
void RecordingPresenter::showStreetItem(const map::ObjectInfo& info, std::int32_t scaleLevel) {
    Shown s;
    s.name = info.name.isEmpty() ? info.houseNumber : info.name;
    s.point = info.position;
    s.scaleLevel = scaleLevel;
    s.info = info;
    shown.push_back(s);
}

}  // namespace screens::testing
