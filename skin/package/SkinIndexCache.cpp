// The image index cache file: the whole state after a full build, written
// beside the content, so that a start with the same package and screen reads
// one file instead of classifying the package again.
#include <cstring>
#include <string>

#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/system/Checksums.h"
#include "base/system/Exception.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "skin/package/SkinResources.h"

namespace skin {

namespace {

using graphics::SkinImageBlock;

// Any change to the order or width of the fields written below needs a new number: readCache()
// tests for equality and cannot read another layout.
constexpr std::int32_t kCacheVersion = 4;
// Larger than any cache of a real package; a bigger file is not read.
constexpr std::uint64_t kMaxCacheBytes = 64u << 20;
// Version (4 bytes), total file size (8) and signature (8 + 4 + 4): a file shorter than 28 bytes
// is turned away before it is opened.
constexpr std::uint32_t kHeaderBytes = 4 + 8 + 16;

// Ties a cache to the package it was built from and to the set of images the program knows. When
// size, time or checksum differs from what signatureOf() finds now, the cache is refused.
struct Signature {
    std::uint64_t packageSize = 0;
    std::uint32_t packageTime = 0;
    std::uint32_t checksum = 0;
};

// Both callers run this inside their try block, so an os::Exception from the file calls costs the
// cache and not the load.
Signature signatureOf(const os::String& package) {
    Signature s;
    s.packageSize = os::File::size(package);
    s.packageTime = os::File::modificationTime(package).toUnixTime();
    s.checksum = SkinResources::imageSetChecksum();
    return s;
}

// Builds the file in memory, numbers low byte first whatever the machine's byte order. The file
// holds no field tags, so the methods from u8() to table() must change together with their mirrors
// in Reader.
class Writer {
public:
    void u8(std::uint8_t v) { bytes_ += static_cast<char>(v); }
    void u32(std::uint32_t v) {
        // 0x0000012C goes out as 2C 01 00 00.
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void entry(const SkinEntry& e) {
        // The length has one byte in the file, so a longer name is cut to 255 UTF-16 units.
        std::uint32_t n = std::min<std::uint32_t>(e.name.length(), 255);
        u8(static_cast<std::uint8_t>(n));
        for (std::uint32_t i = 0; i < n; ++i) {
            char16_t c = *e.name.charAt(i);
            u8(static_cast<std::uint8_t>(c));
            u8(static_cast<std::uint8_t>(c >> 8));
        }
        u32(e.size);
        u32(static_cast<std::uint32_t>(e.dataOffset));
        u32(e.localHeaderOffset);
        u32(static_cast<std::uint32_t>(e.resolutionIndex));
        // The flag tells the reader whether a night alternate follows directly, written by this
        // same method.
        u8(e.night ? 1 : 0);
        if (e.night) entry(*e.night);
    }
    void table(const std::vector<SkinEntry>& entries) {
        u32(static_cast<std::uint32_t>(entries.size()));
        for (const SkinEntry& e : entries) entry(e);
    }
    // Overwrites bytes in place: the eight from at onwards must have been written already.
    void patch64(std::size_t at, std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            bytes_[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
};

// Reads outside data: every count is bounded by the bytes left, and a
// fault of any kind sets failed and yields zeros from then on.
class Reader {
public:
    Reader(const std::string& bytes) : bytes_(bytes) {}
    bool failed() const { return failed_; }
    // Dropping to 0 after a fault is what makes u8() return 0 from then on, and with it u32(),
    // u64() and count().
    std::size_t left() const { return failed_ ? 0 : bytes_.size() - pos_; }
    std::uint8_t u8() {
        if (left() < 1) {
            failed_ = true;
            return 0;
        }
        return static_cast<std::uint8_t>(bytes_[pos_++]);
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(u8()) << (8 * i);
        return v;
    }
    std::uint64_t u64() {
        // The halves are read in two statements because the operands of | have no fixed order: in
        // one expression the high half could be read first.
        std::uint64_t low = u32();
        return low | (std::uint64_t(u32()) << 32);
    }
    // A count of records of at least minBytes each, no larger than cap.
    std::uint32_t count(std::size_t minBytes, std::size_t cap) {
        // The cap is tested before the product is formed. Ten entries of 18 bytes need 180 bytes
        // left; with 179 the reader fails and the count comes back as 0.
        std::uint32_t n = u32();
        if (n > cap || std::size_t(n) * minBytes > left()) failed_ = true;
        return failed_ ? 0 : n;
    }
    // A built index nests one night alternate at most.
    void entry(SkinEntry& e, int depth = 0) {
        std::uint32_t n = u8();
        if (left() < std::size_t(n) * 2) {
            failed_ = true;
            return;
        }
        std::u16string name(n, u'\0');
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t low = u8();
            name[i] = static_cast<char16_t>(low | (std::uint32_t(u8()) << 8));
        }
        e.name = os::String(name.data(), n);
        e.size = u32();
        e.dataOffset = static_cast<std::int32_t>(u32());
        e.localHeaderOffset = u32();
        e.resolutionIndex = static_cast<std::int32_t>(u32());
        std::uint8_t night = u8();
        // The flag must be 0 or 1, and an alternate may not carry its own. Without the depth test
        // a file full of set flags would recurse as deep as its bytes allow.
        if (night > 1 || (night == 1 && depth > 0)) failed_ = true;
        if (night == 1 && !failed_) {
            e.night = std::make_unique<SkinEntry>();
            entry(*e.night, depth + 1);
        }
    }
    void table(std::vector<SkinEntry>& entries, std::size_t cap) {
        // An entry takes at least 18 bytes: name length, four 32-bit fields and night flag, with
        // an empty name. That bound keeps resize() in proportion to the bytes present.
        std::uint32_t n = count(1 + 16 + 1, cap);
        entries.resize(n);
        for (SkinEntry& e : entries) {
            if (failed_) break;
            entry(e);
        }
    }

private:
    // A reference, not a copy: the string must outlive the Reader, as it does in readCache().
    const std::string& bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

std::size_t blockSize(SkinImageBlock block) {
    return static_cast<std::size_t>(graphics::skinImageBlockSize(block));
}

}  // namespace

// What a cache file holds besides its header.
struct SkinResources::CacheBody {
    os::Vector<std::int32_t> poiNumbers;
    std::vector<std::unique_ptr<ResolutionEntry>> resolutions;
    std::vector<SkinEntry> roots;
    std::unique_ptr<ImageIndex> index;
};

// For 800 by 480 at depth 32 the tail is ".800x480x32.cache", so one package has a separate cache
// for each screen.
os::String SkinResources::cacheFileName(const os::String& package, const graphics::ScreenTriple& screen) {
    os::String name = os::Path(package).fileName();
    std::string tail = ".";
    tail += std::to_string(screen.width);
    tail += 'x';
    tail += std::to_string(screen.height);
    tail += 'x';
    tail += std::to_string(screen.depth);
    tail += ".cache";
    for (char c : tail) name.appendChar(static_cast<char16_t>(c));
    return name;
}

os::String SkinResources::cachePath(const os::String& package, const graphics::ScreenTriple& screen) const {
    return os::Path::joinPath(cacheFolder_, cacheFileName(package, screen)).text();
}

// A CRC depends on the order of its input, so the images are sorted before their names go in.
std::uint32_t SkinResources::imageSetChecksum() {
    graphics::ImageSpec::sortRegisteredImages();
    os::Crc32 crc;
    crc.init();
    for (const graphics::ImageSpec* descriptor : graphics::ImageSpec::ms_registeredImages) {
        // The empty image is told by its address, not by its name.
        if (descriptor == &graphics::ImageSpec::noImage()) continue;
        for (const char16_t* c = descriptor->named.name; c && *c; ++c) {
            crc.updateByte(static_cast<std::uint8_t>(*c));
            crc.updateByte(static_cast<std::uint8_t>(*c >> 8));
        }
    }
    // Names alone do not show where a block of image numbers begins, so the first number of each
    // block goes in too: a shifted block changes the sum.
    for (SkinImageBlock block :
         {SkinImageBlock::PoiGroup, SkinImageBlock::Poi, SkinImageBlock::PoiBalloon, SkinImageBlock::PoiBg,
          SkinImageBlock::Wp, SkinImageBlock::PmEvent, SkinImageBlock::Flag, SkinImageBlock::Lanes,
          SkinImageBlock::Texture, SkinImageBlock::MapElements})
        crc.update(static_cast<std::uint32_t>(graphics::skinImageBlockFirst(block)));
    return crc.final();
}

// An os::Exception in the try block ends here with the temporary file removed, so load(), which
// calls this last, still succeeds without a cache.
void SkinResources::writeCache() const {
    if (!index_ || packagePath_.isEmpty() || cacheFolder_.isEmpty()) return;
    os::String path = cachePath(packagePath_, index_->screen);
    // Writing under another name and replacing at the end keeps a half-written file away from the
    // path readCache() opens.
    os::String temp = path;
    temp.append(u".new");
    try {
        Signature signature = signatureOf(packagePath_);
        Writer w;
        w.u32(static_cast<std::uint32_t>(kCacheVersion));
        // Room for the total size, filled in by patch64() once the tables are written. Its offset
        // of 4 is just past the version.
        w.u64(0);
        w.u64(signature.packageSize);
        w.u32(signature.packageTime);
        w.u32(signature.checksum);
        w.u32(poiNumbers_.size());
        for (std::int32_t n : poiNumbers_) w.u32(static_cast<std::uint32_t>(n));
        w.u32(static_cast<std::uint32_t>(resolutions_.size()));
        for (const auto& r : resolutions_) {
            w.u32(static_cast<std::uint32_t>(r->width));
            w.u32(static_cast<std::uint32_t>(r->height));
            w.u32(static_cast<std::uint32_t>(r->depth));
            w.u8(r->selected ? 1 : 0);
            w.entry(r->day);
            w.entry(r->night);
            w.entry(r->brushes);
        }
        w.table(roots_);
        const ImageIndex& x = *index_;
        // The tables are told apart by position alone: this order must match the r.table() calls
        // in readCache().
        for (const auto* table :
             {&x.named, &x.warnings, &x.poiGroups, &x.poiBackgrounds, &x.poiBalloons, &x.poiIcons,
              &x.waypoints, &x.flags, &x.events, &x.textures, &x.mapElements, &x.lanes})
            w.table(*table);
        w.patch64(4, w.bytes().size());
        {
            os::FileOutputStream out(temp, true);
            const std::string& bytes = w.bytes();
            for (std::size_t at = 0; at < bytes.size();) {
                auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - at, 4096));
                if (out.write(bytes.data() + at, chunk) != chunk) throw os::IOException(u"Short write");
                at += chunk;
            }
            // Closed before the replace, so a fault thrown while closing still leaves the previous
            // cache in place.
            out.close();
        }
        if (!os::File::replace(temp, path)) throw os::IOException(u"Couldn't replace file");
    } catch (const os::Exception&) {
        os::File::remove(temp, false);
    }
}

// False means there is no usable cache, and load() then builds the index from the package. The
// archive must be open already, since cached entries hold offsets into it and no picture data.
bool SkinResources::readCache(const graphics::ScreenTriple& screen) {
    if (!reader_ || packagePath_.isEmpty() || cacheFolder_.isEmpty()) return false;
    os::String path = cachePath(packagePath_, screen);
    // Everything is read into this local and handed over at the end, so a file refused halfway
    // leaves the members as they were.
    CacheBody body;
    try {
        if (!os::File::isFile(path)) return false;
        std::uint64_t size = os::File::size(path);
        if (size < kHeaderBytes || size > kMaxCacheBytes) return false;
        std::string bytes(static_cast<std::size_t>(size), '\0');
        {
            os::FileInputStream in(path);
            std::size_t at = 0;
            while (at < bytes.size()) {
                auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
                std::uint32_t got = in.read(bytes.data() + at, chunk);
                // No bytes before the measured size is reached: the file has become shorter since.
                if (got == 0) return false;
                at += got;
            }
        }
        Reader r(bytes);
        if (static_cast<std::int32_t>(r.u32()) != kCacheVersion) return false;
        if (r.u64() != size) return false;
        Signature now = signatureOf(packagePath_);
        // Read in the order signatureOf() was written. A mismatch skips the remaining reads, which
        // does no harm as the function returns at once.
        if (r.u64() != now.packageSize || r.u32() != now.packageTime || r.u32() != now.checksum) return false;

        std::uint32_t poiCount = r.count(4, blockSize(SkinImageBlock::Poi));
        for (std::uint32_t i = 0; i < poiCount; ++i) {
            const auto number = static_cast<std::int32_t>(r.u32());
            // Icons are found by halving: numbers out of order or repeated are not ours.
            if (i > 0 && number <= body.poiNumbers.back()) return false;
            body.poiNumbers.pushBack(number);
        }
        // A resolution takes at least 67 bytes: three 32-bit numbers, the selected byte and three
        // entries of 18.
        std::uint32_t resolutionCount = r.count(13 + 3 * 18, 4096);
        for (std::uint32_t i = 0; i < resolutionCount && !r.failed(); ++i) {
            auto entry = std::make_unique<ResolutionEntry>();
            entry->width = static_cast<std::int32_t>(r.u32());
            entry->height = static_cast<std::int32_t>(r.u32());
            entry->depth = static_cast<std::int32_t>(r.u32());
            // The folders come back in their ranked order with their marks, so load() does not
            // call chooseResolution() after a hit.
            entry->selected = r.u8() ? 1 : 0;
            r.entry(entry->day);
            r.entry(entry->night);
            r.entry(entry->brushes);
            body.resolutions.push_back(std::move(entry));
        }
        r.table(body.roots, 65535);
        body.index = std::make_unique<ImageIndex>();
        ImageIndex& x = *body.index;
        const auto named = static_cast<std::size_t>(graphics::ImageSpec::ms_nextImageNumber);
        // This table and the warnings must have exactly the sizes load() gives a new index, which
        // the test below checks; the others may be shorter than their caps.
        r.table(x.named, named);
        r.table(x.warnings, 47);
        r.table(x.poiGroups, blockSize(SkinImageBlock::PoiGroup));
        r.table(x.poiBackgrounds, poiCount);
        r.table(x.poiBalloons, blockSize(SkinImageBlock::PoiBalloon));
        r.table(x.poiIcons, poiCount);
        r.table(x.waypoints, blockSize(SkinImageBlock::Wp));
        r.table(x.flags, blockSize(SkinImageBlock::Flag));
        r.table(x.events, blockSize(SkinImageBlock::PmEvent));
        r.table(x.textures, blockSize(SkinImageBlock::Texture));
        r.table(x.mapElements, 32768);
        r.table(x.lanes, blockSize(SkinImageBlock::Lanes));
        // The whole file is the body: a short or a long one is not ours.
        if (r.failed() || r.left() != 0 || x.named.size() != named || x.warnings.size() != 47) return false;
        // The file keeps the screen in its name and not in its body, so it is taken from the
        // caller.
        x.screen = screen;
    } catch (const os::Exception&) {
        return false;
    }
    adoptCache(body);
    return true;
}

// Runs once the whole file has passed, and moves the contents out of body. splash_ becomes 0
// because a cache holds a full build: a later load() of the same package and screen then returns
// 1.
void SkinResources::adoptCache(CacheBody& body) {
    entries_.clear();
    roots_ = std::move(body.roots);
    resolutions_ = std::move(body.resolutions);
    index_ = std::move(body.index);
    poiNumbers_ = std::move(body.poiNumbers);
    splash_ = 0;
    // Flags and root files are found by halving; the file's order is not taken on trust.
    sortFlags();
    sortRoots();
    lastGood_ = index_->screen;
}

}  // namespace skin
