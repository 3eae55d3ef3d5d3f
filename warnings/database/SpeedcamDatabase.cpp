#include "warnings/database/SpeedcamDatabase.h"

#include <google/protobuf/io/coded_stream.h>

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

#include "base/streams/ProtobufMessage.h"
#include "base/streams/ProtobufStreamAdapters.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "proto/speedcam/SpeedCam.pb.h"
#include "proto/speedcam/SpeedCamTables.h"
#include "proto/speedcam/SpeedCamV2.pb.h"

namespace warnings {

namespace {

// The root node covers the whole world from (-180, -90) degrees.
constexpr std::int32_t kRootOriginX = -1073741824;
constexpr std::int32_t kRootOriginY = -536870912;
constexpr std::uint32_t kRootWidth = 32;
// N (32 bits) and C (3 bits) come before the root's first entry.
constexpr std::uint64_t kRootPosition = 35;
// The smallest entry, a leaf of zero-width offsets and a zero-width
// count, takes its two flag bits.
constexpr std::uint64_t kSmallestEntryBits = 2;
// A sound tree decodes to a few times the bytes of its area (an entry of 24
// bytes for every 40 to 150 bits); one that needs far more is damaged, or
// made of entries so small that walking it from the stream costs little.
constexpr std::uint64_t kDecodedBytesPerAreaByte = 32;
constexpr std::uint64_t kDecodedBytesSlack = 4096;
constexpr std::uint64_t kDecodedBytesLimit = std::uint64_t{256} << 20;

[[noreturn]] void throwSeek(const os::String& path) {
    throw os::IOException(os::String::format(u"File seek exception, file: %ls", path), -1);
}

std::int32_t offsetFrom(std::int32_t origin, std::uint32_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(origin) + value);
}

os::Point pointOf(const proto::common::ArcPoint& point) { return os::Point{point.x(), point.y()}; }

CoveragePolygon::Ring ringOf(const proto::common::ConvexPolygon& polygon) {
    CoveragePolygon::Ring ring;
    ring.reserve(static_cast<std::size_t>(polygon.points_size()));
    for (const proto::common::ArcPoint& point : polygon.points()) ring.push_back(pointOf(point));
    return ring;
}

// Bits of the index area, least significant first in little-endian words.
// Words at and past the end of the area read as zero, so a damaged tree
// reads zero bits rather than failing, and nothing seeks outside the area.
// The area is read a block at a time: decoding the tree goes through it
// from start to end.
class IndexBits {
public:
    explicit IndexBits(os::InputStream& stream) : stream_(stream), bytes_(stream.size()) {}

    std::uint64_t sizeInBytes() const { return bytes_; }
    std::uint64_t sizeInBits() const { return bytes_ * 8; }
    std::uint64_t position() const { return position_; }
    void moveTo(std::uint64_t bit) { position_ = bit; }
    void skip(std::uint64_t bits) { position_ += bits; }

    // n is 0 to 32.
    std::uint32_t read(std::uint32_t n) {
        if (n == 0) return 0;
        const std::uint64_t index = position_ >> 5;
        const std::uint32_t shift = static_cast<std::uint32_t>(position_ & 31);
        std::uint64_t value = word(index) >> shift;
        if (shift + n > 32) value |= static_cast<std::uint64_t>(word(index + 1)) << (32 - shift);
        position_ += n;
        return static_cast<std::uint32_t>(value & ((std::uint64_t{1} << n) - 1));
    }

private:
    static constexpr std::uint64_t kBlockWords = 1024;

    std::uint32_t word(std::uint64_t index) {
        const std::uint64_t block = index / kBlockWords;
        if (block != block_) load(block);
        return words_[index % kBlockWords];
    }

    void load(std::uint64_t block) {
        block_ = block;
        std::fill(std::begin(words_), std::end(words_), 0u);
        const std::uint64_t start = block * kBlockWords * 4;
        if (start >= bytes_) return;
        // A block cut by the end of the area keeps zero bytes past it.
        const auto want =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlockWords * 4, bytes_ - start));
        std::uint8_t raw[kBlockWords * 4];
        stream_.seek(static_cast<std::int64_t>(start), os::kSeekBegin);
        std::uint32_t filled = 0;
        while (filled < want) {
            const std::uint32_t n = stream_.read(raw + filled, want - filled);
            if (n == 0) break;
            filled += n;
        }
        for (std::uint32_t i = 0; i < filled; ++i)
            words_[i / 4] |= static_cast<std::uint32_t>(raw[i]) << (8 * (i % 4));
    }

    os::InputStream& stream_;
    std::uint64_t bytes_;
    std::uint64_t position_ = 0;
    std::uint64_t block_ = UINT64_MAX;
    std::uint32_t words_[kBlockWords] = {};
};

bool closedOverlap(const os::Rect& a, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return !(a.x1 < x0 || x1 < a.x0 || a.y1 < y0 || y1 < a.y0);
}

}  // namespace

// --- WarnRecordStore -----------------------------------------------------------------

WarnRecordStore::WarnRecordStore(std::unique_ptr<os::InputStream> objects,
                                 std::unique_ptr<os::InputStream> second)
    : objects_(std::move(objects)), second_(std::move(second)) {}

WarnRecordStore::~WarnRecordStore() = default;

bool WarnRecordStore::load(std::uint64_t offset, WarnRecord& record) {
    record.clear();
    if (!objects_) return false;
    const std::uint64_t size = objects_->size();
    if (offset >= size) return false;
    objects_->seek(static_cast<std::int64_t>(offset), os::kSeekBegin);
    std::uint8_t prefix[2] = {0, 0};
    const std::uint32_t got = objects_->read(prefix, size - offset < 2 ? 1 : 2);
    const std::optional<proto::speedcam_v2::RecordLength> length =
        proto::speedcam_v2::readRecordLength(prefix, got);
    if (!length) return false;
    // A record must end inside the area; one cut by its end is refused.
    const std::uint64_t body = offset + length->prefixSize;
    if (length->length > size - body) return false;
    buffer_.resize(length->length);
    objects_->seek(static_cast<std::int64_t>(body), os::kSeekBegin);
    std::uint32_t filled = 0;
    while (filled < length->length) {
        const std::uint32_t n = objects_->read(buffer_.data() + filled, length->length - filled);
        if (n == 0) return false;
        filled += n;
    }
    // What parses before a damaged byte is used, as are the defaults of
    // what is missing.
    proto::speedcam_v2::Warn message;
    google::protobuf::io::CodedInputStream input(buffer_.data(), static_cast<int>(filled));
    input.SetTotalBytesLimit(os::protobuf::kTotalBytesLimit);
    input.SetRecursionLimit(os::protobuf::kRecursionLimit);
    message.MergePartialFromCodedStream(&input);
    return WarnRecord::fromMessage(message, record);
}

// --- SpeedcamIndex -------------------------------------------------------------------

SpeedcamIndex::SpeedcamIndex(std::unique_ptr<os::StreamSource> window) : window_(std::move(window)) {
    if (window_) stream_.reset(window_->openStream(0, 0));
}

SpeedcamIndex::~SpeedcamIndex() {
    // The stream reads through the window's source: it goes first.
    stream_.reset();
    window_.reset();
}

std::int32_t SpeedcamIndex::search(const os::Rect& rect, const SpeedcamVisitor& visitor) {
    if (!stream_) return 0;
    if (form_ == Form::Unread) form_ = decode() ? Form::Decoded : Form::Streamed;
    return form_ == Form::Decoded ? searchDecoded(rect, visitor) : searchStreamed(rect, visitor);
}

bool SpeedcamIndex::decode() {
    IndexBits bits(*stream_);
    const std::uint64_t end = bits.sizeInBits();
    const std::uint32_t largestId = bits.read(32);
    const std::uint32_t countWidth = bits.read(3);
    const auto idWidth = static_cast<std::uint32_t>(std::bit_width(largestId));
    const std::uint64_t budget =
        std::min(kDecodedBytesLimit, bits.sizeInBytes() * kDecodedBytesPerAreaByte + kDecodedBytesSlack);

    // A node still to decode: where its first entry starts, its widths, its
    // origin, its depth and the entry that leads to it.  Nodes are decoded
    // in the order they are met, each into consecutive entries, so every
    // node's entries stay in file order.
    struct Pending {
        std::uint64_t position;
        std::uint32_t widthX;
        std::uint32_t widthY;
        std::int32_t originX;
        std::int32_t originY;
        std::int32_t depth;
        std::uint32_t parent;
    };
    constexpr std::uint32_t kRoot = UINT32_MAX;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> ids;
    std::vector<Pending> pending;
    std::uint32_t rootEntries = 0;
    pending.push_back({kRootPosition, kRootWidth, kRootWidth, kRootOriginX, kRootOriginY, 1, kRoot});
    // Children that several entries share are decoded once for each, as
    // the streamed walk reads them; the budget ends that for a damaged tree.
    auto cost = [&] {
        return entries.size() * sizeof(Entry) + ids.size() * sizeof(std::uint32_t) +
               pending.size() * sizeof(Pending);
    };

    for (std::size_t next = 0; next < pending.size(); ++next) {
        const Pending node = pending[next];
        const auto first = static_cast<std::uint32_t>(entries.size());
        std::uint64_t position = node.position;
        // A node whose last flag never comes ends with the area.
        while (position < end) {
            bits.moveTo(position);
            Entry entry{};
            entry.x0 = offsetFrom(node.originX, bits.read(node.widthX));
            entry.x1 = offsetFrom(node.originX, bits.read(node.widthX));
            entry.y0 = offsetFrom(node.originY, bits.read(node.widthY));
            entry.y1 = offsetFrom(node.originY, bits.read(node.widthY));
            const bool leaf = bits.read(1) != 0;
            const bool last = bits.read(1) != 0;
            if (leaf) {
                const std::uint32_t count = bits.read(countWidth);
                entry.first = static_cast<std::uint32_t>(ids.size());
                entry.count = count | kLeafBit;
                for (std::uint32_t i = 0; i < count; ++i) ids.push_back(bits.read(idWidth));
            } else {
                const std::uint32_t childWidthX = bits.read(5);
                const std::uint32_t childWidthY = bits.read(5);
                const std::uint32_t distance = bits.read(24);
                const std::uint64_t at = bits.position() + distance;
                // A child outside the area, or below the deepest level a
                // sound tree has, keeps no entries: the walk passes it over.
                if (at < end && node.depth < kMaxDepth)
                    pending.push_back({at, childWidthX, childWidthY, entry.x0, entry.y0, node.depth + 1,
                                       static_cast<std::uint32_t>(entries.size())});
            }
            entries.push_back(entry);
            if (cost() > budget) return false;
            position = bits.position();
            if (last) break;
        }
        const auto count = static_cast<std::uint32_t>(entries.size() - first);
        if (node.parent == kRoot) {
            rootEntries = count;
        } else {
            entries[node.parent].first = first;
            entries[node.parent].count = count;
        }
    }
    entries_ = std::move(entries);
    ids_ = std::move(ids);
    rootEntries_ = rootEntries;
    entryBound_ = end / kSmallestEntryBits + 1;
    return true;
}

std::int32_t SpeedcamIndex::searchDecoded(const os::Rect& rect, const SpeedcamVisitor& visitor) const {
    // The entries of each node on the way down still to look at; the
    // decoded tree is no deeper than kMaxDepth.
    struct Range {
        const Entry* at;
        const Entry* end;
    };
    std::array<Range, kMaxDepth> stack;
    std::size_t top = 0;
    const Entry* const base = entries_.data();
    const std::uint32_t* const ids = ids_.data();
    stack[0] = {base, base + rootEntries_};
    // The same bound as the streamed walk's, so both end alike.
    std::uint64_t entriesLeft = entryBound_;
    std::int32_t count = 0;
    const std::int32_t qx0 = rect.x0;
    const std::int32_t qx1 = rect.x1;
    const std::int32_t qy0 = rect.y0;
    const std::int32_t qy1 = rect.y1;

    for (;;) {
        Range& range = stack[top];
        if (range.at == range.end) {
            if (top == 0) break;
            --top;
            continue;
        }
        if (entriesLeft == 0) break;
        --entriesLeft;
        const Entry& entry = *range.at++;
        if (qx1 < entry.x0 || entry.x1 < qx0 || qy1 < entry.y0 || entry.y1 < qy0) continue;
        if (entry.count & kLeafBit) {
            const std::uint32_t* id = ids + entry.first;
            const std::uint32_t* const idsEnd = id + (entry.count & ~kLeafBit);
            for (; id != idsEnd; ++id) {
                ++count;
                if (!visitor(*id)) return count;
            }
        } else if (entry.count != 0 && top + 1 < stack.size()) {
            stack[++top] = {base + entry.first, base + entry.first + entry.count};
        }
    }
    return count;
}

std::int32_t SpeedcamIndex::searchStreamed(const os::Rect& rect, const SpeedcamVisitor& visitor) {
    IndexBits bits(*stream_);
    const std::uint64_t end = bits.sizeInBits();
    const std::uint32_t largestId = bits.read(32);
    const std::uint32_t countWidth = bits.read(3);
    const auto idWidth = static_cast<std::uint32_t>(std::bit_width(largestId));

    // A node to go on with: where its next entry starts, its widths and
    // its origin.  The parent stays on the stack below a child until the
    // child is done, so the walk is depth first in file order.
    struct Node {
        std::uint64_t position;
        std::uint32_t widthX;
        std::uint32_t widthY;
        std::int32_t originX;
        std::int32_t originY;
        std::int32_t depth;
    };
    std::vector<Node> stack;
    stack.reserve(kMaxDepth);
    stack.push_back({kRootPosition, kRootWidth, kRootWidth, kRootOriginX, kRootOriginY, 1});
    // A sound tree is read at most once per entry, and the area cannot hold
    // more entries than this; children that several entries share would
    // otherwise let a small file cost an exponential walk.
    std::uint64_t entriesLeft = end / kSmallestEntryBits + 1;
    std::int32_t count = 0;

    while (!stack.empty()) {
        Node node = stack.back();
        // A node whose last flag never came runs into the end of the area.
        if (node.position >= end || entriesLeft == 0) {
            stack.pop_back();
            if (entriesLeft == 0) break;
            continue;
        }
        --entriesLeft;
        bits.moveTo(node.position);
        const std::int32_t x0 = offsetFrom(node.originX, bits.read(node.widthX));
        const std::int32_t x1 = offsetFrom(node.originX, bits.read(node.widthX));
        const std::int32_t y0 = offsetFrom(node.originY, bits.read(node.widthY));
        const std::int32_t y1 = offsetFrom(node.originY, bits.read(node.widthY));
        const bool leaf = bits.read(1) != 0;
        const bool last = bits.read(1) != 0;
        const bool meets = closedOverlap(rect, x0, y0, x1, y1);

        std::optional<Node> child;
        if (leaf) {
            const std::uint32_t ids = bits.read(countWidth);
            if (meets) {
                for (std::uint32_t i = 0; i < ids; ++i) {
                    ++count;
                    if (!visitor(bits.read(idWidth))) return count;
                }
            } else {
                bits.skip(static_cast<std::uint64_t>(ids) * idWidth);
            }
        } else {
            const std::uint32_t childWidthX = bits.read(5);
            const std::uint32_t childWidthY = bits.read(5);
            const std::uint32_t distance = bits.read(24);
            const std::uint64_t at = bits.position() + distance;
            // A child outside the area, or below the deepest level a sound
            // tree has, is passed over.
            if (meets && at < end && node.depth < kMaxDepth)
                child = Node{at, childWidthX, childWidthY, x0, y0, node.depth + 1};
        }

        if (last) {
            stack.pop_back();
        } else {
            stack.back().position = bits.position();
        }
        if (child) stack.push_back(*child);
    }
    return count;
}

// --- SpeedcamDatabase ----------------------------------------------------------------

namespace {

void deleteSource(os::FileStreamSource* source) { delete source; }

}  // namespace

SpeedcamDatabase::SpeedcamDatabase(const os::String& path) : path_(path), source_(nullptr, &deleteSource) {
    open();
}

SpeedcamDatabase::~SpeedcamDatabase() { close(); }

bool SpeedcamDatabase::open() {
    close();
    source_.reset(new os::FileStreamSource(path_));
    std::unique_ptr<os::InputStream> whole(source_->openStream(0, 0));
    if (whole->readUInt32() != kSpeedcamMagic) return false;
    const std::uint32_t headerOffset = whole->readUInt32();
    const std::uint64_t fileSize = whole->size();
    whole->seek(headerOffset, os::kSeekBegin);

    // Fields 5 and 6 are required, but a header without them is read as
    // far as it goes: what is missing reads as 0.
    proto::speedcam::WarnsHeader header;
    {
        os::protobuf::OsInputStreamAdapter adapter(*whole, -1);
        google::protobuf::io::CodedInputStream input(&adapter);
        input.SetTotalBytesLimit(os::protobuf::kTotalBytesLimit);
        input.SetRecursionLimit(os::protobuf::kRecursionLimit);
        header.MergePartialFromCodedStream(&input);
    }
    whole.reset();

    date_ = header.created().seconds();
    const proto::common::ArcRect& bounds = header.bounds();
    bounds_ = os::Rect(bounds.min_point().x(), bounds.min_point().y(), bounds.max_point().x(),
                       bounds.max_point().y());
    polygons_.clear();
    for (const proto::common::Polygon& area : header.areas()) {
        if (area.outlines_size() == 0) continue;
        CoveragePolygon polygon;
        for (const proto::common::ConvexPolygon& ring : area.outlines())
            polygon.outer.push_back(ringOf(ring));
        for (const proto::common::ConvexPolygon& ring : area.holes()) polygon.inner.push_back(ringOf(ring));
        polygons_.push_back(std::move(polygon));
    }

    // The areas follow one another: records from 8, the second area, the
    // index, then the header.  Offsets that break that order would open
    // windows outside the file.
    const std::uint32_t indexOffset = header.index_offset();
    const std::uint32_t secondOffset = header.second_part_offset();
    const std::uint32_t recordsEnd = secondOffset != 0 ? secondOffset : indexOffset;
    const std::uint64_t firstRecord = proto::speedcam_v2::kFirstRecordOffset;
    if (recordsEnd < firstRecord || recordsEnd > indexOffset || indexOffset > headerOffset ||
        headerOffset > fileSize)
        throwSeek(path_);

    // A window of length 0 would run to the end of the file: an empty area
    // gets no stream.
    std::unique_ptr<os::InputStream> objects;
    if (recordsEnd > firstRecord)
        objects.reset(source_->openStream(firstRecord, static_cast<std::uint32_t>(recordsEnd - firstRecord)));
    std::unique_ptr<os::InputStream> second;
    if (secondOffset != 0 && indexOffset > secondOffset)
        second.reset(source_->openStream(secondOffset, indexOffset - secondOffset));
    records_ = std::make_unique<WarnRecordStore>(std::move(objects), std::move(second));

    std::unique_ptr<os::StreamSource> window;
    if (headerOffset > indexOffset)
        window = std::make_unique<os::FileSourceStream>(source_.get(), indexOffset,
                                                        headerOffset - indexOffset, false);
    index_ = std::make_unique<SpeedcamIndex>(std::move(window));
    return true;
}

void SpeedcamDatabase::close() {
    // The index's window and the store's streams read through the source.
    index_.reset();
    records_.reset();
    source_.reset();
}

bool SpeedcamDatabase::isOpen() const { return records_ && index_; }

std::int32_t SpeedcamDatabase::search(const os::Rect& rect, const SpeedcamVisitor& visitor) {
    if (!index_) return 0;
    return index_->search(rect, visitor);
}

}  // namespace warnings
