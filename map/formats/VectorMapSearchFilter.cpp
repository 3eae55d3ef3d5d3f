// The additional sections of a vector map (the additional index, the
// object-kind index and the name prefix index) and the record filter that a
// search computes from the two indexes.
#include <new>
#include <string>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/log/Log.h"
#include "base/system/Exception.h"
#include "map/formats/VectorMapBase.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/indexes/AdditionalIndex.h"
#include "map/formats/indexes/AddressDirectory.h"
#include "map/formats/indexes/ObjectSelection.h"
#include "map/formats/indexes/ObjectTypeSet.h"

namespace map {

namespace {

// Offsets in the additional-sections record, counted from its base.
constexpr std::size_t kKindIndexWord = 12;
constexpr std::size_t kInfoWord = 16;
constexpr std::size_t kNamePrefixWord = 24;
// Records of typed object kinds.
constexpr std::int32_t kTypedKind = 3;

// Reads four bytes in little-endian order, whatever their alignment. The top byte is made unsigned
// before the shift, as a byte of 128 or more shifted by 24 would not fit an int. The bytes 1, 2,
// 0, 0 give 513.
std::uint32_t word(const std::uint8_t* record, std::size_t offset) {
    return static_cast<std::uint32_t>(record[offset] | record[offset + 1] << 8 | record[offset + 2] << 16 |
                                      static_cast<std::uint32_t>(record[offset + 3]) << 24);
}

}  // namespace

const os::BitSet* MapRecordFilter::filter(SearchRequest& request) { return map_.recordFilter(request); }
const os::BitSet* MapRecordFilter::refreshFilter(SearchRequest& request) {
    return map_.recordFilter(request);
}

// --- additional sections ---------------------------------------------------

AdditionalIndex* VectorMapBase::getAdditionalIndex() {
    AddressDirectory* dir = directory();
    const AddressDescriptor* d = dir ? dir->present() : nullptr;
    std::uint32_t base = 0;
    const std::uint8_t* record = getAdditionalSections(&base);
    if (!d || d->countryCount == 0 || !record || word(record, kInfoWord) == 0) return nullptr;
    const std::uint32_t position = base + word(record, kInfoWord);
    try {
        try {
            // A failure while loading or reading names does not lose the index: the handler below
            // logs it and builds the index from its position alone. Running out of memory gives
            // null instead.
            load(0x1C);
            std::vector<os::String> names;
            if (d->subAreaPosition != 0 && d->subAreaCount != 0) {
                // Every name costs at least a bit of the file.
                if (d->subAreaCount > fileSize() * 8) throwDamaged(u"sub-area table outside the file");
                names.resize(d->subAreaCount);
                for (std::uint32_t i = 0; i < d->subAreaCount; ++i)
                    names[i] = dir->subAreaName(static_cast<std::int32_t>(i));
            }
            return new AdditionalIndex(position, names, this);
        } catch (const os::Exception& e) {
            os::Log::debugPrint(u"Failed to load additional index info:  %ls", e.message());
            return new AdditionalIndex(position);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool VectorMapBase::hasSearchIndex() {
    // The record's own offset 12: a map whose record names no kind index
    // has none.
    const std::uint8_t* record = getAdditionalSections(nullptr);
    return record && word(record, kKindIndexWord) != 0;
}

os::StreamSource* VectorMapBase::locateKindIndex(std::int32_t& offset, std::int32_t& kind) {
    std::uint32_t base = 0;
    const std::uint8_t* record = getAdditionalSections(&base);
    if (!record) {
        offset = 0;
        return nullptr;
    }
    // With base 1000 and word 40 the index starts at 1040. The offset is also set when the word is
    // 0, so callers must go by the returned source, not by the offset.
    offset = static_cast<std::int32_t>(base + word(record, kKindIndexWord));
    kind = kTypedKind;
    return word(record, kKindIndexWord) != 0 ? streamSource() : nullptr;
}

os::StreamSource* VectorMapBase::locateNamePrefixIndex(std::int32_t& offset) {
    std::uint32_t base = 0;
    const std::uint8_t* record = getAdditionalSections(&base);
    if (!record) {
        offset = 0;
        return nullptr;
    }
    offset = static_cast<std::int32_t>(base + word(record, kNamePrefixWord));
    return word(record, kNamePrefixWord) != 0 ? streamSource() : nullptr;
}

// --- record filter ---------------------------------------------------------

bool VectorMapBase::isRecordFilterValid() { return recordFilterStale_ == 0; }

void VectorMapBase::setRecordFilterValid(bool valid) { recordFilterStale_ = valid ? 0 : 1; }

os::BitSet* VectorMapBase::getRecordFilter() { return &recordFilter_; }

const os::BitSet* VectorMapBase::getSearchFilter(SearchRequest& request) {
    return request.filter ? request.filter->filter(request) : recordFilter(request);
}

// Computes the filter once and keeps it until setRecordFilterValid(false); in between, the request
// is not looked at and its hints are not written. Null means no restriction, while a filter with
// no bit set means that no record can match.
const os::BitSet* VectorMapBase::recordFilter(SearchRequest& request) {
    if (!isRecordFilterValid()) {
        // Size 0 tells combine that no step has run yet; bits left from the last search would
        // otherwise be intersected with the new ones.
        if (!recordFilter_.isNull()) recordFilter_.resize(0);
        if (!typeFilter(request.types, recordFilter_) || !nameFilter(request, recordFilter_)) {
            // No candidates at all.
            if (recordFilter_.size() == 0) recordFilter_.resize(getObjectCount());
            recordFilter_.clear();
        }
        // Set last, so an exception in a step leaves the filter stale and the next call starts
        // over.
        setRecordFilterValid(true);
    }
    return recordFilter_.size() != 0 ? &recordFilter_ : nullptr;
}

// Intersects the steps: types giving records 1, 2, 5 and a name giving 2, 5, 7 leave 2 and 5. The
// first step is swapped in instead, after which bits holds the old empty set and must be resized
// before its next use.
void VectorMapBase::combine(os::BitSet& result, os::BitSet& bits) {
    if (result.size() != 0)
        result.andWith(bits);
    else
        result.swap(bits);
}

bool VectorMapBase::typeFilter(ObjectSelection* selection, os::BitSet& result) {
    std::int32_t offset = 0;
    std::int32_t kind = kTypedKind;
    os::StreamSource* source = locateKindIndex(offset, kind);
    // Comes before the test for all types, so a map without a kind index yields no candidates even
    // when the search does not limit the types.
    if (!source) return false;
    if (!selection || selection->isAll()) return true;
    // Going through uint32_t avoids sign extension for offsets from 2 GB up: -2147483648 becomes
    // 2147483648.
    const std::uint64_t at = static_cast<std::uint32_t>(offset);
    if (!kindIndex_.isKnown()) {
        kindIndex_.open(source, at, kind == kTypedKind);
        if (kind != kTypedKind) kindIndex_.setDefaultKind(kind);
    } else if (!keepKindIndexOpen_) {
        kindIndex_.attach(source, at);
    }
    struct Closer {
        VectorMapBase& map;
        // Runs on each way out from here, exceptions included. With keepKindIndexOpen_ set the
        // index stays open and the next search skips attach.
        ~Closer() {
            if (!map.keepKindIndexOpen_) map.kindIndex_.close();
        }
    } closer{*this};
    filterStep_.resize(getObjectCount());
    filterStep_.clear();
    kindIndex_.reset(selection);
    kindIndex_.markAll(filterStep_);
    combine(result, filterStep_);
    return true;
}

bool VectorMapBase::nameFilter(SearchRequest& request, os::BitSet& result) {
    if (!request.matcher.hasQuery()) return true;
    std::int32_t offset = 0;
    os::StreamSource* source = locateNamePrefixIndex(offset);
    if (!source) return false;
    const os::Vector<os::SearchPattern>& words = request.matcher.words();
    const bool several = words.size() >= 2;
    const os::SearchPattern& first = words.size() >= 1 ? words[0] : request.matcher.pattern();
    const bool hints = request.hints && !request.noHints;
    // A word may be the start of a longer name word only while hints are
    // wanted: the lone word always, each of several until it is complete.
    auto prefix = [&](const os::SearchPattern& w) { return hints && (!several || !w.endAtWord); };

    MapContentReader& reader = namePrefixIndex_;
    struct Detacher {
        MapContentReader& reader;
        // The guard is declared before the open, so the reader is detached even when opening
        // throws. A loaded reader is attached again by the next search.
        ~Detacher() { reader.detach(); }
    } detacher{reader};
    const std::uint64_t at = static_cast<std::uint32_t>(offset);
    if (!reader.isLoaded()) {
        reader.open(source, at, 0, first, prefix(first), MapContentReader::kFixedHeader);
    } else {
        reader.attach(source, at, 0);
        reader.seek(first, prefix(first));
    }
    const std::uint32_t count = getObjectCount();
    filterStep_.resize(count);
    filterStep_.clear();
    reader.collectEntries(filterStep_);
    combine(result, filterStep_);
    // Further words can only narrow the result, so the loop is skipped when nothing is left and
    // stops at the first empty intersection.
    if (result.any() && several) {
        for (std::uint32_t i = 1; i < words.size(); ++i) {
            reader.seek(words[i], prefix(words[i]));
            filterStep_.resize(count);
            filterStep_.clear();
            reader.collectEntries(filterStep_);
            result.andWith(filterStep_);
            if (result.none()) break;
        }
    }
    if (hints) {
        NextCharSet next;
        bool complete = false;
        // Has to follow the loop: the reader now stands at the word sought last, and result
        // already holds the intersection.
        reader.nextCharacters(next, &result, &complete);
        if (complete) MapContentReader::appendWordSeparators(next.available);
        std::u16string text(next.available.begin(), next.available.end());
        *request.hints = os::String(text.data(), static_cast<std::uint32_t>(text.size()));
    }
    return true;
}

}  // namespace map
