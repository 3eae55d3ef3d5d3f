#include "tracks/messages/OldMessageStores.h"

#include <cstring>
#include <memory>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/CrcFile.h"
#include "base/streams/Stream.h"
#include "tracks/messages/MessageLocation.h"
#include "tracks/messages/MessageRecord.h"
#include "tracks/messages/ReceivedMessages.h"

namespace tracks {

namespace {

// Stores of a few hundred messages take some kilobytes; anything past this
// is no store of ours.
constexpr std::uint64_t kMaximumStoreBytes = 16u << 20;

// Reads little-endian fields and fails, rather than reading on, when the
// payload ends before a field does.
class StoreCursor {
public:
    StoreCursor(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

    bool bytes(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) return false;
        p_ += n;
        return true;
    }
    bool u8(std::uint8_t& v) {
        if (end_ == p_) return false;
        v = *p_++;
        return true;
    }
    bool i32(std::int32_t& v) {
        if (end_ - p_ < 4) return false;
        const std::uint32_t u = static_cast<std::uint32_t>(p_[0]) | static_cast<std::uint32_t>(p_[1]) << 8 |
                                static_cast<std::uint32_t>(p_[2]) << 16 |
                                static_cast<std::uint32_t>(p_[3]) << 24;
        v = static_cast<std::int32_t>(u);
        p_ += 4;
        return true;
    }
    bool f64(double& v) {
        if (end_ - p_ < 8) return false;
        std::uint64_t u = 0;
        for (int i = 7; i >= 0; --i) u = u << 8 | p_[i];
        std::memcpy(&v, &u, sizeof v);
        p_ += 8;
        return true;
    }
    // A byte length, then that many UTF-16LE units.
    bool shortText(os::String& out) {
        std::uint8_t n;
        if (!u8(n) || static_cast<std::size_t>(end_ - p_) < 2u * n) return false;
        char16_t units[255];
        for (std::uint32_t i = 0; i < n; ++i)
            units[i] = static_cast<char16_t>(p_[2 * i] | static_cast<char16_t>(p_[2 * i + 1] << 8));
        p_ += 2u * n;
        out.assign(units, n);
        return true;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

}  // namespace

os::String OldMessageStores::find(const os::String& folder) {
    for (const char16_t* name : kFileNames) {
        const os::Path path = os::Path::joinPath(folder, os::String(name));
        if (os::File::isFile(path)) return path.text();
    }
    return os::String();
}

bool OldMessageStores::read(const std::uint8_t* data, std::size_t size, ReceivedMessageBatch& batch) {
    StoreCursor in(data, size);
    std::uint8_t signature;
    std::uint8_t version;
    if (!in.u8(signature) || !in.u8(version) || signature != 'S') return false;
    if (version != '1' && version != '5' && version != '6') return false;
    const bool v5 = version != '1';
    const bool v6 = version == '6';

    std::int32_t count;
    if (!in.i32(count) || count < 0) return false;
    // Gathered apart first, so that a store cut short hands nothing on.
    ReceivedMessageBatch read;
    for (std::int32_t i = 0; i < count; ++i) {
        os::String address;
        os::String name;
        os::String first;
        os::String second;
        std::int32_t x, y;
        std::uint8_t hasLocation = 1;
        std::uint8_t readFlag;
        double oleDate;
        std::uint8_t deleted = 0;
        std::uint8_t ignored;
        if (!in.shortText(address) || (v6 && !in.shortText(name)) || !in.shortText(first) ||
            !in.shortText(second) || !in.i32(x) || !in.i32(y) || (v5 && !in.u8(hasLocation)) ||
            !in.bytes(8) || !in.u8(readFlag) || !in.f64(oleDate) ||
            (v5 && (!in.u8(deleted) || !in.u8(ignored))))
            return false;
        if (deleted != 0) continue;
        MessageRecord message(readFlag == 0 ? MessageRecord::kIncoming | MessageRecord::kUnread
                                            : MessageRecord::kIncoming);
        message.text = joinMessageTexts(first, second);
        message.hasLocation = hasLocation != 0 ? 1 : 0;
        message.location = os::Point{x, y};
        message.time = os::DateTime::fromOleDate(oleDate);
        // A message that does not fit is dropped; the others still go.
        read.append(address, name, message);
    }
    if (v5) {
        for (int list = 0; list < 2; ++list) {
            std::int32_t n;
            if (!in.i32(n) || n < 0) return false;
            for (std::int32_t i = 0; i < n; ++i) {
                std::int32_t key;
                os::String text;
                if (!in.i32(key) || !in.bytes(8) || !in.shortText(text)) return false;
            }
        }
    }
    for (std::uint32_t i = 0; i < read.size(); ++i)
        batch.append(read[i].address, read[i].name, read[i].message);
    return true;
}

bool OldMessageStores::readFile(const os::String& path, ReceivedMessageBatch& batch) {
    std::unique_ptr<os::CrcFileSource> source(os::CrcFileSource::open(path));
    if (source == nullptr) return false;
    const std::uint64_t size = source->size();
    if (size > kMaximumStoreBytes) return false;
    std::unique_ptr<os::InputStream> stream(source->openStream(0, 0));
    if (stream == nullptr) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (size != 0 && stream->read(bytes.data(), static_cast<std::uint32_t>(size)) != size) return false;
    stream.reset();
    return read(bytes.data(), bytes.size(), batch);
}

}  // namespace tracks
