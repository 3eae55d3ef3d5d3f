// Gives every image that the 3D map draws from a map or data file a small
// numeric id and turns ids into GL textures within a fixed byte budget.  When
// the budget is full, the texture of an image of the same size that was not
// drawn in the current frame is handed over instead of creating a new one,
// and textures are given back when memory runs short.
//
// Everything here runs on the thread that owns the GL context.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "base/memory/MemoryPressure.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "graphics/display/gl/TextureStoreBase.h"
#include "graphics/raster/core/BitmapCounting.h"

namespace graphics {
class Bitmap;
}

namespace os {
class InputStream;
}  // namespace os

namespace graphics {

class TextureImageSource;

// What ties a cached image to the source it is read from.  The source may go
// away before the cache: it then clears `source`, and the image keeps its id
// and the pixels decoded last.
struct SourceLink {
    TextureImageSource* source = nullptr;
    // Where the image's file starts in the source's stream.
    std::uint32_t positionLow = 0;
    std::uint32_t positionHigh = 0;
    // The image decoded last, or null.
    os::RefPtr<Bitmap> bitmap;

    std::int64_t position() const {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(positionHigh) << 32) | positionLow);
    }
};

// A file (or part of one) that holds images for the cache.
class TextureImageSource {
public:
    TextureImageSource() = default;
    // Every link that still points here is cleared.
    virtual ~TextureImageSource();
    TextureImageSource(const TextureImageSource&) = delete;
    TextureImageSource& operator=(const TextureImageSource&) = delete;

    // A new stream over the source's data (the caller deletes it); may throw
    // os::IOException.
    virtual os::InputStream* openStream() = 0;
    virtual os::String name() const = 0;
    // Identifies the data the source holds now, so that an image of a
    // replaced file never gets the id of the old one.
    virtual std::uint64_t dataIdentity() const = 0;

    // Points the link here and remembers it.
    void attach(SourceLink* link);
    // Forgets the link (its source pointer is left alone).
    void detach(SourceLink* link);
    std::uint32_t linkCount() const { return links_.size(); }

private:
    os::Vector<SourceLink*> links_;
};

// Feeds one cache entry's texture: decodes the image of its link on demand.
class TextureHolder final : public TextureSource {
public:
    explicit TextureHolder(SourceLink* link);
    ~TextureHolder() override;
    TextureHolder(const TextureHolder&) = delete;
    TextureHolder& operator=(const TextureHolder&) = delete;

    // The link's image, read again from the source (the link keeps the
    // reference); null while the link has no source.
    Painter* produce() override;
    void finish() override {}
    const TileGrid* tileGrid() override { return nullptr; }
    void rectangleReady(const TextureRect& /*rect*/) override {}
    // When the texture must be filled again: the freshly read image and the
    // whole rectangle.  Otherwise an empty painter, which tells the store
    // that nothing changed, and the region is left alone.
    Painter* dirtyRegion(TextureRect& region) override;

    // Reads the link's image; a failed read keeps the image decoded before.
    Bitmap* loadBitmap();

    SourceLink* link() const { return link_; }
    // A new link means new pixels for the texture.
    void setLink(SourceLink* link);
    // The store's record of the texture, -1 for none (the store writes it).
    std::int32_t textureIndex = -1;
    bool isStale() const { return stale_; }

private:
    SourceLink* link_;
    bool stale_ = true;
    std::unique_ptr<Painter> painter_;
};

class TextureCache {
public:
    // Total pixel bytes of the textures the cache may hold at once.
    static constexpr std::uint32_t kBudget = 20971520;
    // The id answered when every other id belongs to an image: it never has
    // an entry, so use() answers -1 for it.
    static constexpr std::uint16_t kNoId = 0xFFFF;

    // One image known to the cache.
    struct Entry {
        // The store's frame stamp when the entry was last added or used.
        std::uint32_t stamp = 0;
        SourceLink* link = nullptr;
        TextureHolder* holder = nullptr;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        // 1: 32-bit pixels, 2: 16-bit pixels.
        std::int32_t type = 0;
        // Kept in 64 bits so that no image size can wrap below the budget.
        std::uint64_t bytes = 0;
        std::uint16_t id = 0;
    };

    // The store outlives the cache.  Registers the cache as a memory holder.
    explicit TextureCache(TextureStoreBase* store);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The id of the key, giving the key the next id that no entry holds
    // when it has none (ids come round again after 0xFFFE); kNoId when
    // every id has an entry.
    std::uint16_t idFor(const os::String& sourceName, std::uint64_t value, std::uint16_t imageNumber);
    // Makes the image number n of the source known (its file starts at the
    // position in the source's stream) and answers its id, or kNoId (and
    // nothing is made) when every id is taken.
    std::uint16_t add(TextureImageSource& source, std::uint16_t imageNumber, std::uint32_t positionLow,
                      std::uint32_t positionHigh, std::uint32_t width, std::uint32_t height,
                      std::int32_t type);
    Entry* find(std::uint16_t id) const;
    // The GL name of the id's texture, placing it first; -1 when the caller
    // must draw without it.
    std::int32_t use(std::uint16_t id);
    // Gives textures back until the bytes are reached; answers the bytes
    // given back.  Off the application thread it does nothing.
    std::uint32_t releaseMemory(std::uint32_t bytes);

    std::uint32_t entryCount() const { return entries_.size(); }
    // Entries are kept by descending id.
    const Entry& entryAt(std::uint32_t index) const { return *entries_[index]; }
    std::uint64_t totalBytes() const { return total_; }
    os::MemoryPressure::Handle memoryHandle() const { return memoryHandle_; }

private:
    struct KeyMap;

    static std::uint64_t bytesOf(std::uint32_t width, std::uint32_t height, std::int32_t type);
    std::uint32_t currentStamp() const;
    Entry* findVictim(const Entry& wanted, std::uint32_t now) const;

    TextureStoreBase* store_;
    os::Vector<Entry*> entries_;
    std::unique_ptr<KeyMap> keys_;
    std::uint16_t nextId_ = 0;
    std::uint64_t total_ = 0;
    os::MemoryPressure::Handle memoryHandle_ = nullptr;
};

}  // namespace graphics
