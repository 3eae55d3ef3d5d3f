// When two map objects are one real object, how result lists order them by
// name, and the address lines composed from an object's owners.
#include <algorithm>
#include <functional>

#include "base/system/Exception.h"
#include "base/text/Locale.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/NameCodes.h"

namespace map {

namespace {

// Real owner chains are at most nine levels deep (country to street and a
// sub-area); owners handed out by a damaged map may form a loop, and every
// walk up the owners stops here instead of running forever.
constexpr int kMaxOwnerDepth = 16;

int compareNoCase(const os::String& a, const os::String& b) {
    return os::Locale::compareNoCase(a.c_str(), static_cast<std::int32_t>(a.length()), b.c_str(),
                                     static_cast<std::int32_t>(b.length()));
}

bool isPlaceholder(const os::String& name) { return name.equals(MapObject::placeholderName()); }

const os::LocalizedNames& namesOf(MapObject& object) {
    static const os::LocalizedNames kNoNames;
    MapObjectDetails* details = object.ensureDetails();
    return details ? details->names : kNoNames;
}

bool sameObjectWithin(MapObject* a, MapObject* b, int depth) {
    if (a == b) return true;
    if (!a || !b || depth >= kMaxOwnerDepth) return false;
    bool equalNames = false;
    for (MapObject* x = a; x && !equalNames; x = x->nextPart) {
        for (MapObject* y = b; y; y = y->nextPart) {
            if (x == y) {
                equalNames = true;
                break;
            }
            // A map that never marks the names complete reloads the details
            // on every ask and frees the old ones, so each list is copied
            // before the next load.
            const os::LocalizedNames nx = namesOf(*x);
            const os::LocalizedNames ny = namesOf(*y);
            if (!nx.isEmpty() && !ny.isEmpty() && isPlaceholder(nx[0].name) && isPlaceholder(ny[0].name)) {
                equalNames = true;
                break;
            }
            const int order = nx.compare(ny);
            if (order == os::LocalizedNames::kNoCommonLanguage) continue;
            if (order != os::LocalizedNames::kEqual) return false;
            equalNames = true;
            break;
        }
    }
    if (!equalNames) return false;
    MapObject* ownerA = a->getOwner(false);
    MapObject* ownerB = b->getOwner(false);
    if (!ownerA) return ownerB == nullptr;
    if (!ownerB) return false;
    if (!sameObjectWithin(ownerA, ownerB, depth + 1)) return false;
    MapObject::mergeOwners(a, b);
    return true;
}

int compareAndLinkWithin(MapObject* a, MapObject* b, int depth) {
    if (a == b) return 0;
    const int order = MapObject::compareByName(a, b);
    if (order != 0) return order;
    // Owners that loop cannot be told apart: leave such objects unjoined.
    if (depth >= kMaxOwnerDepth) return 0;
    MapObject* ownerA = a->getOwner(false);
    MapObject* ownerB = b->getOwner(false);
    if (ownerA || ownerB) {
        if (!ownerA) return -1;
        if (!ownerB) return 1;
        const int ownerOrder = compareAndLinkWithin(ownerA, ownerB, depth + 1);
        if (ownerOrder != 0) return ownerOrder;
        MapObject::mergeOwners(a, b);
    }
    a->linkParts(b);
    return 0;
}

// Ends a sort by names at its first failed comparison.
struct FallBackToAddresses {};

// The match text from its match start; a start past the end leaves nothing.
os::String matchedPart(const MapObject& object) {
    if (object.matchStart >= object.matchText.length()) return os::String();
    return object.matchText.substr(object.matchStart);
}

}  // namespace

bool MapObject::sameObject(MapObject* a, MapObject* b) { return sameObjectWithin(a, b, 0); }

void MapObject::mergeOwners(MapObject* a, MapObject* b) {
    if (!a->owner || !b->owner) return;
    a->owner->linkParts(b->owner);
    MapObject* head = a->owner->chainHead;
    a->owner = head;
    b->owner = head;
}

int MapObject::compareByName(MapObject* a, MapObject* b) {
    if (a->chainHead == b->chainHead) return 0;
    if (a->nameLanguage != b->nameLanguage || a->matchText.isEmpty() || b->matchText.isEmpty()) {
        const bool unnamedA = a->isUnnamed();
        const bool unnamedB = b->isUnnamed();
        if (unnamedA || unnamedB) return unnamedA == unnamedB ? 0 : (unnamedA ? -1 : 1);
        for (const std::uint16_t language : {a->nameLanguage, b->nameLanguage}) {
            if (language == kNoLanguage) continue;
            const os::String& nameA = a->nameInLanguage(language);
            const os::String& nameB = b->nameInLanguage(language);
            if (!nameA.isEmpty() && !nameB.isEmpty()) return compareNoCase(nameA, nameB);
        }
        const int order = namesOf(*a).compare(namesOf(*b));
        if (order == os::LocalizedNames::kEqual) return 0;
        if (order == os::LocalizedNames::kBefore) return -1;
        if (order == os::LocalizedNames::kAfter) return 1;
    } else {
        const int order = compareNoCase(matchedPart(*a), matchedPart(*b));
        if (order != 0) return order;
        if (a->mapNumber != b->mapNumber || a->objectId == b->objectId) return 0;
    }
    return compareNoCase(a->nameInLanguage(a->nameLanguage), b->nameInLanguage(b->nameLanguage));
}

int MapObject::compareAndLink(MapObject* a, MapObject* b) { return compareAndLinkWithin(a, b, 0); }

void MapObject::mergeOwnersByName() {
    std::vector<MapObject*> members;
    for (MapObject* m = chainHead; m; m = m->nextPart) members.push_back(m);
    if (members.size() < 2) return;
    const OwnerNameOrder order;
    std::stable_sort(members.begin(), members.end(),
                     [&order](MapObject* p, MapObject* q) { return order.compare(&p, &q) < 0; });
    for (std::size_t i = 1; i < members.size(); ++i) {
        MapObject* ownerA = members[i - 1]->getOwner(false);
        MapObject* ownerB = members[i]->getOwner(false);
        if (!ownerA || !ownerB) continue;
        // A pair that could not be compared is not joined.
        bool equal = false;
        try {
            equal = compareByName(ownerA, ownerB) == 0;
        } catch (const os::IOException&) {
            throw;
        } catch (const os::Exception&) {
        }
        if (equal) mergeOwners(members[i - 1], members[i]);
    }
}

const ComposedText& MapObject::composeAddress(std::uint16_t wanted, std::uint8_t lowestLevel) {
    if (kind < lowestLevel || (addressLevel == lowestLevel && addressLanguage == wanted)) return addressCache;
    addressCache = ComposedText();
    addressLevel = lowestLevel;
    addressLanguage = wanted;
    const std::uint16_t ownLanguage = getLanguage();
    os::String previous;
    int depth = 0;
    for (MapObject* x = this; x && x->level() >= lowestLevel && depth < kMaxOwnerDepth;
         x = x->getOwner(true), ++depth) {
        const os::String name = x->nameInLanguage(ownLanguage);
        if (name.isEmpty() || isPlaceholder(name) ||
            os::Locale::compareText(name.c_str(), previous.c_str()) == 0) {
            continue;
        }
        const os::String shown = x->getLocalizedName(wanted);
        addressCache.appendWithSeparator(shown, ComposedText::kCommaSeparator);
        previous = name;
        if (x->level() == kStreet) {
            NameCodeRun run;
            scanNameCodes(shown.c_str(), shown.length(), run);
            // Close a marked run (a road number) that the street's name leaves
            // open, so that the owners' names do not fall inside it.
            if (run.kind != 0 && run.length == -1) addressCache.append(os::String(u"\x1f"), os::String());
        }
    }
    return addressCache;
}

void MapObject::composeFullAddress(ComposedText& out, std::uint16_t wanted, std::uint8_t lowestLevel) {
    composeFullAddressWithin(out, wanted, lowestLevel, 0);
}

void MapObject::composeFullAddressWithin(ComposedText& out, std::uint16_t wanted, std::uint8_t lowestLevel,
                                         int depth) {
    out = ComposedText();
    // An ambiguous street's line includes its first owner's line; owners of
    // a damaged map may lead back to the street, so the nesting is bounded.
    if (kind == kCountry || depth >= kMaxOwnerDepth) return;
    if (kind == kStreet && (flags & kAmbiguousName)) {
        MapObject* head = chainHead;
        MapObject* first = head->getOwner(false);
        if (!first) return;
        const os::String& firstName = first->getLocalizedName(wanted);
        if (!firstName.isEmpty() && !isPlaceholder(firstName)) {
            std::vector<MapObject*> owners{first};
            for (MapObject* m = head->nextPart; m; m = m->nextPart) {
                if (MapObject* o = m->getOwner(false)) owners.push_back(o);
            }
            std::sort(owners.begin(), owners.end(), std::less<MapObject*>());
            owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
            for (MapObject* o : owners) {
                const os::String name = o->getLocalizedName(wanted);
                if (!name.isEmpty() && !isPlaceholder(name)) {
                    out.appendWithSeparator(name, ComposedText::kCommaSeparator);
                }
            }
            if (lowestLevel != kDistrict) {
                ComposedText firstLine;
                first->composeFullAddressWithin(firstLine, wanted, lowestLevel, depth + 1);
                out.appendWithSeparator(firstLine.text(), ComposedText::kCommaSeparator);
            }
            return;
        }
    }
    MapObject* p = getOwner(true);
    if (!p) return;
    const std::uint16_t ownerLanguage = p->getLanguage();
    const os::String name = nameInLanguage(ownerLanguage);
    int steps = 0;
    while (p->isUnnamed() || p->nameInLanguage(ownerLanguage).equals(name)) {
        p = p->getOwner(false);
        if (!p || ++steps >= kMaxOwnerDepth) return;
    }
    out = p->composeAddress(wanted, lowestLevel);
}

os::String MapObject::addressText(std::uint16_t wanted, std::uint8_t lowestLevel) {
    ComposedText line;
    composeFullAddress(line, wanted, lowestLevel);
    return line.text();
}

MapObjectNameOrder::~MapObjectNameOrder() = default;

int MapObjectNameOrder::compare(MapObject* const* p, MapObject* const* q) {
    if (!failed_) {
        try {
            return MapObject::compareByName(*p, *q);
        } catch (const os::IOException&) {
            throw;
        } catch (const os::Exception& e) {
            failed_ = true;
            message_ = os::String(e.message());
        }
    }
    if (*p == *q) return 0;
    return std::less<MapObject*>()(*p, *q) ? -1 : 1;
}

int OwnerNameOrder::compare(MapObject* const* p, MapObject* const* q) const {
    try {
        MapObject* ownerP = (*p)->getOwner(false);
        MapObject* ownerQ = (*q)->getOwner(false);
        if (!ownerP || !ownerQ) return ownerP == ownerQ ? 0 : (ownerP ? 1 : -1);
        return MapObject::compareByName(ownerP, ownerQ);
    } catch (const os::IOException&) {
        throw;
    } catch (const os::Exception&) {
        return 0;
    }
}

void sortMapObjectsByName(std::vector<MapObject*>& objects) {
    MapObjectNameOrder order;
    // Sorted on a copy: a comparison that throws leaves a sort's range with
    // lost and doubled pointers, and the caller's vector must stay a
    // permutation of what it held.
    std::vector<MapObject*> sorted(objects);
    bool fallBack = false;
    try {
        std::stable_sort(sorted.begin(), sorted.end(), [&order](MapObject* p, MapObject* q) {
            const int result = order.compare(&p, &q);
            if (order.failed()) throw FallBackToAddresses{};
            return result < 0;
        });
    } catch (const FallBackToAddresses&) {
        fallBack = true;
    }
    if (fallBack) {
        // The name answers given before the failure disagree with the
        // fallback order, and a sort fed both may run outside its range; the
        // fallback is applied to the whole vector instead.
        sorted = objects;
        std::stable_sort(sorted.begin(), sorted.end(), std::less<MapObject*>());
    }
    objects.swap(sorted);
    if (order.failed()) throw os::Exception(order.message());
}

}  // namespace map
