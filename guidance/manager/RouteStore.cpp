#include "guidance/manager/RouteStore.h"

#include <memory>
#include <new>

#include "app/content/ContentFolders.h"
#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/CrcFile.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "guidance/route/RoutePoint.h"
#include "settings/Settings.h"

namespace guidance {

namespace {

constexpr std::uint8_t kLetter = 'R';
constexpr std::uint8_t kVersion = '5';
constexpr std::uint8_t kHeaderLength = 10;
// An older store is ignored, not reported.
constexpr std::uint8_t kOldestVersion = '1';
constexpr std::uint64_t kMaxAgeSeconds = 6 * 60 * 60;
// Two points closer than this make no route worth calculating again.
constexpr float kMinTwoPointMetres = 500.0f;
// The smallest record: tag, shape count, type and value.
constexpr std::uint64_t kMinRecordBytes = 1 + 4 + 2 + 2;

void writeStoreString(os::DataWriter& out, const os::String& text) {
    out.writeU32(text.length());
    for (std::uint32_t i = 0; i < text.length(); ++i)
        out.writeU16(static_cast<std::uint16_t>(text.c_str()[i]));
}

void writeStorePosition(os::DataWriter& out, std::int32_t x, std::int32_t y) {
    out.writeU32(static_cast<std::uint32_t>(x) << 1);
    out.writeU32(static_cast<std::uint32_t>(y) << 1);
}

bool isStoredTarget(const RoutePoint& target) {
    return target.hasFlags(RoutePoint::kPlanTarget) || !target.hasFlags(RoutePoint::kBuilt);
}

os::IOException damagedStore() { return os::IOException(u"The route store is damaged."); }

// Reads the payload's values, refusing every count that asks for more than
// the bytes left, so that a file with a valid check but wrong contents can
// never make the reader allocate or loop beyond the file's size.
class StoreReader {
public:
    explicit StoreReader(os::InputStream& in) : in_(in), size_(in.size()) {}

    std::uint64_t position() { return static_cast<std::uint64_t>(in_.tell()); }
    std::uint64_t left() {
        const std::uint64_t at = position();
        return at < size_ ? size_ - at : 0;
    }
    std::uint64_t size() const { return size_; }
    void seekTo(std::uint64_t offset) {
        if (offset > size_) throw damagedStore();
        in_.seek(static_cast<std::int64_t>(offset), os::kSeekBegin);
    }
    void skip(std::uint32_t count) { seekTo(position() + count); }

    void bytes(void* buffer, std::uint32_t count) {
        auto* to = static_cast<std::uint8_t*>(buffer);
        while (count > 0) {
            const std::uint32_t got = in_.read(to, count);
            if (got == 0) throw damagedStore();
            to += got;
            count -= got;
        }
    }
    std::uint8_t u8() {
        std::uint8_t b = 0;
        bytes(&b, 1);
        return b;
    }
    std::uint16_t u16() {
        std::uint8_t b[2];
        bytes(b, 2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::uint32_t u32() {
        std::uint8_t b[4];
        bytes(b, 4);
        return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    std::uint64_t u64() {
        const std::uint64_t low = u32();
        return low | (static_cast<std::uint64_t>(u32()) << 32);
    }
    // Shifted back with the sign kept.
    std::int32_t coordinate() { return static_cast<std::int32_t>(u32()) >> 1; }
    // A count of items of itemBytes each that must fit in what is left.
    std::uint32_t count(std::uint64_t itemBytes) {
        const std::uint32_t n = u32();
        if (n > left() / itemBytes) throw damagedStore();
        return n;
    }
    void string(os::String& out) {
        const std::uint32_t n = count(2);
        os::String text;
        for (std::uint32_t i = 0; i < n; ++i) {
            const char16_t unit = static_cast<char16_t>(u16());
            text.appendChars(&unit, 1);
        }
        out = std::move(text);
    }

private:
    os::InputStream& in_;
    std::uint64_t size_;
};

void readStoreRecord(StoreReader& in, app::RoutePlanPoint& point) {
    const std::uint8_t tag = in.u8();
    if (tag & RouteStoreTag::kPosition) {
        point.x = in.coordinate();
        point.y = in.coordinate();
    }
    const std::uint32_t shapeCount = in.count(8);
    if (!point.candidates.reserve(shapeCount)) throw std::bad_alloc();
    for (std::uint32_t i = 0; i < shapeCount; ++i) {
        const std::int32_t x = in.coordinate();
        const std::int32_t y = in.coordinate();
        if (!point.candidates.pushBack(os::Point{x, y})) throw std::bad_alloc();
    }
    std::uint16_t flagsWord = 0;
    if (tag & RouteStoreTag::kFlagsWord) flagsWord = in.u16();
    if (tag & RouteStoreTag::kByte08) in.skip(1);
    if (tag & RouteStoreTag::kName) in.string(point.name);
    if (tag & RouteStoreTag::kByte20) in.skip(1);
    if (tag & RouteStoreTag::kWord40) in.skip(4);
    if ((tag & RouteStoreTag::kFlagsWord) && (flagsWord & 0x42)) in.skip(1);
    point.type = static_cast<std::uint8_t>(in.u16());
    point.tag = static_cast<std::int16_t>(in.u16());
}

}  // namespace

os::Path routeStorePath() { return app::ContentFolders::root().join(os::String(u"DataRoute.bin")); }

void writeRouteStorePayload(os::OutputStream& out, std::uint64_t writtenAt, const app::RoutePlanPoint* start,
                            std::span<const RoutePoint* const> targets) {
    os::DataWriter data(out);
    const std::uint8_t header[5] = {kLetter, kVersion, kHeaderLength, 0, 0};
    data.writeBytes(header, sizeof header);
    data.writeU64(writtenAt);
    if (start == nullptr) return;

    std::uint32_t count = 1;
    for (const RoutePoint* target : targets) count += isStoredTarget(*target) ? 1 : 0;
    data.writeU32(count);

    out.writeByte(RouteStoreTag::kStart | RouteStoreTag::kPosition | RouteStoreTag::kName);
    writeStorePosition(data, start->x, start->y);
    data.writeU32(0);
    writeStoreString(data, start->name);
    data.writeU16(start->type);
    data.writeU16(static_cast<std::uint16_t>(start->tag));

    os::Vector<os::Point> shape;
    for (const RoutePoint* target : targets) {
        if (!isStoredTarget(*target)) continue;
        out.writeByte(RouteStoreTag::kPosition | RouteStoreTag::kName);
        writeStorePosition(data, target->position.x, target->position.y);
        const std::uint32_t n = target->shapePoints(shape);
        data.writeU32(n);
        for (std::uint32_t i = 0; i < n; ++i) writeStorePosition(data, shape[i].x, shape[i].y);
        writeStoreString(data, target->name);
        data.writeU16(target->planType());
        data.writeU16(static_cast<std::uint16_t>(target->planTag()));
    }
}

StoredRoute readRouteStorePayload(os::InputStream& payload, std::uint64_t now, bool readPoints,
                                  app::RouteDescription& out) {
    StoreReader in(payload);
    if (in.u8() != kLetter) throw damagedStore();
    const std::uint8_t version = in.u8();
    if (version >= kOldestVersion && version < kVersion) return StoredRoute::kOldVersion;
    if (version != kVersion) throw damagedStore();

    const std::uint8_t headerLength = in.u8();
    const std::uint8_t extraLength = in.u8();
    const std::uint8_t stringCount = in.u8();
    const std::uint64_t writtenAt = in.u64();
    // A time ahead of the clock passes: the clock may have been set back.
    if (now > writtenAt && now - writtenAt > kMaxAgeSeconds) return StoredRoute::kExpired;

    const std::uint64_t headerEnd = 3u + headerLength;
    if (headerEnd >= in.size()) return StoredRoute::kHeaderOnly;
    if (!readPoints) return StoredRoute::kNotRead;

    in.seekTo(headerEnd + extraLength);
    os::String* const named[3] = {&out.name, &out.firstDescription, &out.secondDescription};
    for (std::uint32_t i = 0; i < stringCount; ++i) {
        os::String text;
        in.string(text);
        if (i < 3) *named[i] = std::move(text);
    }
    const std::uint32_t count = in.count(kMinRecordBytes);
    if (!out.points.reserve(out.points.size() + count)) throw std::bad_alloc();
    for (std::uint32_t i = 0; i < count; ++i) {
        app::RoutePlanPoint point;
        readStoreRecord(in, point);
        if (!out.points.pushBack(std::move(point))) throw std::bad_alloc();
    }
    return StoredRoute::kPoints;
}

RouteStore::RouteStore(os::Path path, Clock clock) : path_(std::move(path)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return static_cast<std::uint64_t>(os::DateTime(true).toUnixTime()); };
}

void RouteStore::save(const app::RoutePlanPoint* start, std::span<const RoutePoint* const> targets) {
    settings::Settings::instance().LoadActiveRoute.set(true);

    const os::Path written = os::Path(path_.folder()).join(os::String(u"DataRoute.tmp"));
    os::File::remove(written, false);
    {
        auto* file = new os::FileOutputStream(written.text(), true);
        os::COutputStreamCRC32 out(new os::BufferedOutputStream(file, 4096));
        writeRouteStorePayload(out, clock_(), start, targets);
        out.close();
    }

    const os::Path backup(path_.text() + os::String(u".tmp"));
    os::File::remove(backup, false);
    os::File::copyEx(path_, backup, nullptr, nullptr);
    os::File::remove(path_, false);
    if (os::File::copyEx(written, path_, nullptr, nullptr)) {
        os::File::remove(backup, false);
        return;
    }
    os::File::remove(written, false);
    os::File::remove(path_, false);
    os::File::copyEx(backup, path_, nullptr, nullptr);
}

void RouteStore::forget() {
    settings::Settings::instance().LoadActiveRoute.set(false);
    if (os::File::exists(path_)) os::File::remove(path_, false);
}

RouteStoreLoad RouteStore::load(app::RouteDescription& out) {
    if (!os::File::exists(path_)) return RouteStoreLoad::kNoRoute;

    app::RouteDescription read;
    StoredRoute kind = StoredRoute::kHeaderOnly;
    bool damaged = false;
    try {
        std::unique_ptr<os::CrcFileSource> source(os::CrcFileSource::open(path_.text()));
        std::unique_ptr<os::InputStream> payload(source ? source->openStream(0, 0) : nullptr);
        if (payload == nullptr) {
            damaged = true;
        } else {
            const bool wanted = settings::Settings::instance().LoadActiveRoute.get();
            kind = readRouteStorePayload(*payload, clock_(), wanted, read);
        }
    } catch (const os::IOException&) {
        damaged = true;
    }
    if (damaged) {
        forget();
        return RouteStoreLoad::kDamaged;
    }
    if (kind != StoredRoute::kPoints) return RouteStoreLoad::kNoRoute;

    const std::uint32_t n = read.points.size();
    if (n < 2) return RouteStoreLoad::kNoRoute;
    if (n == 2 &&
        os::geo::distance(read.points[0].position(), read.points[1].position()) < kMinTwoPointMetres)
        return RouteStoreLoad::kNoRoute;
    out = std::move(read);
    return RouteStoreLoad::kRoute;
}

}  // namespace guidance
