#include "map/formats/indexes/ObjectKindIndex.h"

#include <algorithm>

#include "base/collections/BitSet.h"
#include "base/streams/DataReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {

namespace {

// What a selection with no range left is narrowed to: no key lies below it.
constexpr ObjectKey kNothingLeft{4, 0, 0};

}  // namespace

ObjectKindIndex::~ObjectKindIndex() { close(); }

void ObjectKindIndex::open(os::StreamSource* source, std::uint64_t offset, bool typed) {
    // A damaged index must not leave the geometry of the last one behind,
    // nor a stream or source that would make it look known.
    length_ = 0;
    start_ = 0;
    try {
        attach(source, offset);
        const std::int64_t at = stream_->tell();
        if (at < 0 || static_cast<std::uint64_t>(at) + 4 > stream_->size())
            throwDamaged(u"object kind index: no length");
        const std::uint32_t length = stream_->readUInt32();
        const std::int64_t start = stream_->tell();
        if (!fitsIn(*stream_, start, length))
            throwDamaged(u"object kind index: record area past the end of the data");
        length_ = length;
        start_ = start;
    } catch (...) {
        close();
        throw;
    }
    typed_ = typed;
    headerSize_ = static_cast<std::uint8_t>(10 + (typed ? 1 : 0) + (carriesSubtype_ ? 2 : 0));
    // attach() began the pass at the old geometry's start; a pass must begin
    // at the records, not at the length word.
    reset(nullptr);
}

void ObjectKindIndex::setCarriesSubtype(bool carries) {
    carriesSubtype_ = carries;
    headerSize_ = static_cast<std::uint8_t>(10 + (typed_ ? 1 : 0) + (carries ? 2 : 0));
    reset(selection_);
}

void ObjectKindIndex::attach(os::StreamSource* source, std::uint64_t offset) {
    close();
    std::unique_ptr<os::InputStream> stream(source->openStream(offset, 0));
    if (stream == nullptr) throwDamaged(u"object kind index: no stream");
    // A stream too short for the known geometry is not kept: a pass over it
    // would read past its end.  An empty record area counts too: its start
    // must still lie within the stream for a pass to seek there.
    if (!fitsIn(*stream, start_, length_))
        throwDamaged(u"object kind index: record area past the end of the data");
    source_ = source;
    stream_ = std::move(stream);
    reset(nullptr);
}

bool ObjectKindIndex::fitsIn(os::InputStream& stream, std::int64_t start, std::uint32_t length) {
    const std::uint64_t size = stream.size();
    return start >= 0 && static_cast<std::uint64_t>(start) <= size &&
           length <= size - static_cast<std::uint64_t>(start);
}

void ObjectKindIndex::close() {
    stream_.reset();
    source_ = nullptr;
    // The run, pending record and key of the last pass go too: a closed or
    // refused index must not hand them out as if it were still attached.
    reset(nullptr);
}

bool ObjectKindIndex::isKnown() const { return (source_ != nullptr && stream_ != nullptr) || length_ > 0; }

void ObjectKindIndex::reset(ObjectSelection* selection) {
    pending_.reset();
    consumed_.reset();
    nextPosition_ = start_;
    runBegin_ = 0;
    runEnd_ = 0;
    selection_ = selection != nullptr && selection->isAll() ? nullptr : selection;
    low_ = kNoRange;
    high_ = kNoRange;
    if (selection_ != nullptr && !selection_->firstRange(low_, high_)) {
        low_ = kNothingLeft;
        high_ = kNothingLeft;
    }
}

bool ObjectKindIndex::next() {
    if (stream_ == nullptr) return false;
    // Only a selection with no range left spares the scan: one whose current
    // range is empty may still have later ranges that records fall into.
    if (!pending_ && (selection_ == nullptr || !(low_ == kNothingLeft && high_ == kNothingLeft))) {
        os::DataReader in = os::DataReader::DataReaderAt(*stream_, nextPosition_);
        for (std::int64_t position = nextPosition_; headerFits(position); position += headerSize_) {
            Record r{};
            r.position = position;
            const std::uint32_t kind = typed_ ? in.readU8() : static_cast<std::uint8_t>(defaultKind_);
            if (kind >= 3) break;
            r.kind = static_cast<std::uint8_t>(kind);
            r.typeCode = in.readU16();
            r.subtype = carriesSubtype_ ? in.readU16() : 0xFFFF;
            r.first = in.readS32();
            r.count = in.readS32();
            if (selection_ != nullptr) {
                const ObjectKey key{r.kind, r.typeCode, r.subtype};
                while (high_ <= key) {
                    if (!selection_->nextRange(low_, high_)) {
                        low_ = kNothingLeft;
                        high_ = kNothingLeft;
                        break;
                    }
                }
                // With no range left no later record can match either.  An
                // empty range that is not the last one is merely passed over.
                if (low_ == kNothingLeft && high_ == kNothingLeft) break;
                if (key < low_) continue;
            }
            pending_ = r;
            break;
        }
    }
    if (!pending_) {
        nextPosition_ = areaEnd();
        runBegin_ = runEnd_;
        return false;
    }
    const Record r = *pending_;
    pending_.reset();
    nextPosition_ = r.position + headerSize_;
    // Object numbers are unsigned: a negative field of a damaged index is a
    // huge number, which markRun clips to the map's objects.
    runBegin_ = static_cast<std::uint32_t>(r.first);
    runEnd_ = runBegin_ + static_cast<std::uint32_t>(r.count);
    consumed_ = r;
    return true;
}

bool ObjectKindIndex::atEnd() const { return !headerFits(nextPosition_) && runUsed(); }

bool ObjectKindIndex::currentKey(ObjectKey& out) const {
    if (!consumed_) return false;
    out.kind = typed_ ? consumed_->kind : defaultKind_;
    out.typeCode = consumed_->typeCode;
    out.subtype = consumed_->subtype;
    return true;
}

bool ObjectKindIndex::nextRun(std::uint32_t& first, std::uint32_t& count) {
    if (runUsed() && !next()) return false;
    first = static_cast<std::uint32_t>(runBegin_);
    count = static_cast<std::uint32_t>(runEnd_ - runBegin_);
    runBegin_ = runEnd_;
    return true;
}

bool ObjectKindIndex::markRun(os::BitSet& bits) {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    if (!nextRun(first, count)) return false;
    const std::uint32_t size = bits.size();
    if (first < size) bits.setRange(first, std::min(count, size - first), true);
    return true;
}

bool ObjectKindIndex::markAll(os::BitSet& bits) {
    const bool any = markRun(bits);
    if (any) {
        while (markRun(bits)) {
        }
    }
    return any;
}

std::uint32_t ObjectKindIndex::objectCount() {
    if (stream_ == nullptr) return 0;
    if (defaultKind_ != 1) {
        // The last record's first and count: the area's last 8 bytes.
        if (length_ < 8) return 0;
        os::DataReader in = os::DataReader::DataReaderAt(*stream_, areaEnd() - 8);
        const std::uint32_t first = in.readU32();
        return first + in.readU32();
    }
    if (typed_ || headerSize_ != 10) return 0;
    std::uint32_t total = 0;
    os::DataReader in = os::DataReader::DataReaderAt(*stream_, start_);
    for (std::int64_t position = start_; headerFits(position); position += headerSize_) {
        in.readU16();
        in.readU32();
        total += in.readU32();
    }
    return total;
}

ObjectKindCursor* ObjectKindIndex::createCursor() {
    if (source_ == nullptr) return nullptr;
    reset(nullptr);
    return new ObjectKindCursor(*this);
}

const ObjectKey* ObjectKindCursor::current() { return current_ != nullptr ? current_ : next(); }

const ObjectKey* ObjectKindCursor::next() {
    // A false next() also ends the walk: an index closed under the cursor
    // would otherwise never reach its end.
    while (!index_->atEnd() && index_->next()) {
        if (index_->currentKey(key_)) {
            current_ = &key_;
            return current_;
        }
    }
    current_ = nullptr;
    return nullptr;
}

}  // namespace map
