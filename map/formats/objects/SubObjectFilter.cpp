/*
 * Judges the items of one street one at a time and turns accepted ones into found objects. A call
 * to classify goes by mode to name matching or to range matching over the languages; both run the
 * matcher, then hand its new character offers to the caller's hints. The filter carries state from
 * item to item: the last accepted name, address and level, which drop repeats, and the count of
 * offers already passed on. Results therefore depend on the order in which items arrive, and one
 * filter serves one search.
 */
#include "map/formats/objects/SubObjectFilter.h"

#include "base/text/LocalizedNames.h"
#include "base/text/SearchPattern.h"
#include "base/text/TextMatch.h"
#include "map/formats/MapTypes.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/FoundObjectStreams.h"
#include "map/formats/objects/NameCodes.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {

// The hints and the character set are kept as plain pointers and written on later calls, so both
// must outlive the filter.
SubObjectFilter::SubObjectFilter(const os::SearchPattern& pattern, CharacterIndex* hints,
                                 std::uint8_t* characterSet, std::int32_t mode, std::uint16_t mapLanguage,
                                 std::uint16_t objectLanguage)
    : matcher_(&pattern),
      hints_(hints),
      characterSet_(characterSet),
      mode_(mode),
      mapLanguage_(mapLanguage),
      objectLanguage_(objectLanguage) {}

int SubObjectFilter::classify(ObjectInfo& item, std::int32_t* matchStart,
                              const std::vector<os::LocalizedNames>* furtherNames) {
    // The helpers write the start through a reference, so a local takes the place of a null
    // pointer. An unknown mode returns 0 without touching the caller's value.
    std::int32_t local = 0;
    std::int32_t& start = matchStart != nullptr ? *matchStart : local;
    if (mode_ == kBuildings) return classifyByName(item, start, furtherNames);
    if (mode_ == kCrossings) return classifyByRanges(item, start);
    return 0;
}

// Control codes are stripped first so that they are not offered as keys. The set needs one bit per
// code unit: '1' is 0x31, so it is bit 1 of byte 6, and 0xFFFF lands in byte 8191, the last one.
void SubObjectFilter::collectCharacters(const os::String& text) {
    if (hints_ == nullptr || characterSet_ == nullptr) return;
    const os::String plain = stripNameCodes(text);
    const char16_t* chars = plain.c_str();
    for (std::uint32_t i = 0, n = plain.length(); i < n; ++i) {
        const std::uint16_t c = chars[i];
        std::uint8_t& byte = characterSet_[c >> 3];
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (c & 7));
        if (byte & bit) continue;
        byte |= bit;
        hints_->characters.appendChar(static_cast<char16_t>(c));
    }
}

void SubObjectFilter::collectNames(const os::LocalizedNames& names) {
    for (const os::LocalizedName& name : names) collectCharacters(name.name);
}

// The matcher's vector is never emptied, since it is what stops a character being offered twice;
// the counter marks how far it has been copied, so a second call with nothing new appends nothing.
void SubObjectFilter::passMatcherHints() {
    if (hints_ == nullptr) return;
    for (; matcherHintsPassed_ < matcherHints_.size(); ++matcherHintsPassed_) {
        hints_->nextCharacters.appendChar(static_cast<char16_t>(matcherHints_[matcherHintsPassed_]));
    }
}

int SubObjectFilter::classifyByName(ObjectInfo& item, std::int32_t& matchStart,
                                    const std::vector<os::LocalizedNames>* furtherNames) {
    // This comes before the repeat check, so even a dropped item adds the characters of its
    // further names.
    if (furtherNames != nullptr) {
        for (const os::LocalizedNames& names : *furtherNames) collectNames(names);
    }
    matchStart = 0;
    // The comparison is with the last accepted item; one that failed to match leaves it as it was.
    // After "12" at level 3 with address "A", another "12" is dropped at level 2 whatever its
    // address and at level 3 with "A", but goes on to the matcher at level 3 with "B" or at level
    // 4.
    if (item.read.keyText.equals(lastName_)) {
        if (item.read.levelIndex < lastLevel_) return 0;
        if (item.read.levelIndex == lastLevel_ && item.read.addressText.equals(lastAddressText_)) return 0;
    }
    os::TextMatch match;
    int result = matcher_.matchText(item.read.keyText, 0, matcherHints(), &match);
    passMatcherHints();
    bool further = false;
    if (furtherNames != nullptr && !furtherNames->empty()) {
        std::vector<const os::LocalizedNames*> lists;
        lists.reserve(furtherNames->size());
        for (const os::LocalizedNames& names : *furtherNames) lists.push_back(&names);
        os::TextMatch furtherMatch;
        // The further names are matched even when the key text already did, because the matcher
        // may offer more next characters from them. Their match text is asked for only when it
        // could be used.
        const int r = matcher_.match(mapLanguage_, objectLanguage_, lists.data(),
                                     static_cast<std::uint32_t>(lists.size()), matcherHints(),
                                     result == 0 ? &furtherMatch : nullptr, nullptr);
        passMatcherHints();
        if (r != 0 && result == 0) {
            result = r;
            further = true;
            match = furtherMatch;
        }
    }
    if (result != 0) {
        matchStart = match.start;
        // The name that repeats is the one the item came with, even when a
        // further name is shown in its place.
        lastName_ = item.read.keyText;
        lastAddressText_ = item.read.addressText;
        lastLevel_ = item.read.levelIndex;
        if (further) {
            item.read.keyText = match.text;
            item.read.flags |= ObjectInfo::ReadState::kFurtherName;
        }
        // The original name is collected here, as the key text may by now hold the further name,
        // whose characters were taken at the start.
        collectCharacters(lastName_);
    }
    return result;
}

// There is no repeat check for crossings, and their names are collected whether or not they match.
// On a match the name, key text and language all change together to the version that matched;
// otherwise the item stays as it came.
int SubObjectFilter::classifyByRanges(ObjectInfo& item, std::int32_t& matchStart) {
    matchStart = 0;
    collectNames(item.names);
    os::TextMatch match;
    std::uint16_t language = 0xFFFF;
    const int result =
        matcher_.matchRanges(mapLanguage_, objectLanguage_, item.names, 0, matcherHints(), &match, &language);
    passMatcherHints();
    if (result != 0) {
        item.name = match.text;
        item.read.keyText = match.text;
        item.read.nameLanguage = language;
        matchStart = match.start;
    }
    return result;
}

void addFoundItem(const ObjectInfo& item, std::uint16_t mapNumber, SortedFoundObjectStream* list,
                  std::int32_t matchStart) {
    FoundObject* found = FoundObject::acquire();
    found->mapNumber = mapNumber;
    found->objectKey[0] = item.objectRef[2];
    found->objectKey[1] = item.objectRef[3];
    found->dataReference = item.read.dataReference;
    FoundObject::setInfo(*found, item);
    found->kind = item.kind;
    found->typeCode = item.typeCode;
    found->categoryIndex = item.brandNumber;
    found->matchStart = matchStart;
    // The near-by order measures from here to the view's centre.
    found->position = item.position;
    // The push comes last so that the list receives a completely filled object.
    if (list != nullptr) list->push(found);
}

}  // namespace map
