#include "graphics/display/gl/TextureCache.h"

#include <algorithm>
#include <new>

#include "base/collections/StringHashMap.h"
#include "base/streams/Stream.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

// Who the image is: two keys are the same image when all three parts are
// equal, the names unit by unit.
struct TextureImageKey {
    os::String sourceName;
    std::uint64_t value = 0;
    std::uint16_t imageNumber = 0;
};

namespace {

// The memory holders' registry asks holders of this class too.
constexpr std::int32_t kMemoryClass = 1;
// The flags of the store records of cache textures.
constexpr std::uint32_t kRecordFlags = 1;
// The whole texture in 16.16 fractions; the store clips it to the image.
constexpr std::int32_t kWhole = 0x10000;

bool onApplicationThread() {
    if (os::ApplicationBaseSeam* app = os::ApplicationBaseSeam::instance()) return app->isApplicationThread();
    return os::Thread::isMainThread();
}

}  // namespace

}  // namespace graphics

namespace os {

template <>
struct HashKey<graphics::TextureImageKey> {
    static std::uint32_t hash(const graphics::TextureImageKey& k) {
        return HashKey<String>::hash(k.sourceName) ^ static_cast<std::uint32_t>(k.value) ^
               static_cast<std::uint32_t>(k.value >> 32) ^ k.imageNumber;
    }
    static bool equal(const graphics::TextureImageKey& a, const graphics::TextureImageKey& b) {
        return a.value == b.value && a.imageNumber == b.imageNumber &&
               HashKey<String>::equal(a.sourceName, b.sourceName);
    }
};

}  // namespace os

namespace graphics {

struct TextureCache::KeyMap {
    os::HashMap<TextureImageKey, std::uint16_t> map{16};
};

// --- TextureImageSource -----------------------------------------------------

TextureImageSource::~TextureImageSource() {
    for (std::uint32_t i = 0; i < links_.size(); ++i) links_[i]->source = nullptr;
}

void TextureImageSource::attach(SourceLink* link) {
    if (!links_.pushBack(link)) throw std::bad_alloc();
    link->source = this;
}

void TextureImageSource::detach(SourceLink* link) {
    for (std::uint32_t i = 0; i < links_.size(); ++i) {
        if (links_[i] == link) {
            links_.eraseAt(i);
            return;
        }
    }
}

// --- TextureHolder ----------------------------------------------------------

TextureHolder::TextureHolder(SourceLink* link) : link_(link), painter_(std::make_unique<Painter>(Argb32)) {}

TextureHolder::~TextureHolder() = default;

Painter* TextureHolder::produce() { return loadBitmap(); }

Bitmap* TextureHolder::loadBitmap() {
    if (link_->source == nullptr) return nullptr;
    stale_ = false;
    try {
        std::unique_ptr<os::InputStream> stream(link_->source->openStream());
        if (stream) {
            stream->seek(link_->position(), os::kSeekBegin);
            auto fresh = os::RefPtr<Bitmap>::adopt(new Bitmap(static_cast<os::InputStream*>(nullptr)));
            fresh->loadImage(*stream, nullptr, 0, 0);
            // Data that none of the readers takes is as much a failed read as
            // an I/O error: the texture keeps the pixels it had.
            if (fresh->isValid()) link_->bitmap = std::move(fresh);
        }
    } catch (const os::IOException&) {
    }
    return link_->bitmap.get();
}

Painter* TextureHolder::dirtyRegion(TextureRect& region) {
    if (!stale_ || link_->source == nullptr) return painter_.get();
    stale_ = false;
    region = TextureRect{0, 0, kWhole, kWhole};
    return loadBitmap();
}

void TextureHolder::setLink(SourceLink* link) {
    if (link == link_) return;
    link_ = link;
    stale_ = true;
}

// --- TextureCache -----------------------------------------------------------

TextureCache::TextureCache(TextureStoreBase* store) : store_(store), keys_(std::make_unique<KeyMap>()) {
    memoryHandle_ = os::MemoryPressure::instance().add(this, &TextureCache::releaseMemory, kMemoryClass);
}

TextureCache::~TextureCache() {
    // Off the registry first, so that no release runs into a half-torn cache.
    os::MemoryPressure::instance().remove(memoryHandle_);
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        Entry* entry = entries_[i];
        SourceLink* link = entry->link;
        // A source that outlives the cache must not keep a pointer to the
        // link.
        if (link->source != nullptr) link->source->detach(link);
        delete link;
        TextureHolder* holder = entry->holder;
        if (holder->textureIndex != -1) store_->release(holder->textureIndex);
        delete holder;
        delete entry;
    }
    entries_.clearAndFree();
}

std::uint64_t TextureCache::bytesOf(std::uint32_t width, std::uint32_t height, std::int32_t type) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    if (type == 1) return pixels * 4;
    if (type == 2) return pixels * 2;
    return 0;
}

std::uint32_t TextureCache::currentStamp() const {
    return static_cast<std::uint32_t>(store_->frameCounter());
}

std::uint16_t TextureCache::idFor(const os::String& sourceName, std::uint64_t value,
                                  std::uint16_t imageNumber) {
    TextureImageKey key{sourceName, value, imageNumber};
    if (const std::uint16_t* known = keys_->map.find(key)) return *known;
    // Past 65,535 images the ids come round again; one that an image still
    // holds would hand that image's texture to the new one.
    std::uint16_t id = nextId_;
    for (std::uint32_t tried = 0; id == kNoId || find(id) != nullptr; ++id) {
        if (++tried > 0xFFFFu) return kNoId;
    }
    if (keys_->map.insert(key, id) == nullptr) throw std::bad_alloc();
    nextId_ = static_cast<std::uint16_t>(id + 1);
    return id;
}

std::uint16_t TextureCache::add(TextureImageSource& source, std::uint16_t imageNumber,
                                std::uint32_t positionLow, std::uint32_t positionHigh, std::uint32_t width,
                                std::uint32_t height, std::int32_t type) {
    // A release of memory asked for while the cache is at work could free
    // the entry being made or loaded.
    os::CacheWork work(*os::MemoryPressure::holderOf(memoryHandle_));
    const std::uint16_t id = idFor(source.name(), source.dataIdentity(), imageNumber);
    if (id == kNoId) return kNoId;
    if (Entry* known = find(id)) {
        // The same image from a source that came back: read it from there.
        if (known->link->source == nullptr) source.attach(known->link);
        return id;
    }

    auto entry = std::make_unique<Entry>();
    auto link = std::make_unique<SourceLink>();
    link->positionLow = positionLow;
    link->positionHigh = positionHigh;
    auto holder = std::make_unique<TextureHolder>(link.get());
    entry->id = id;
    entry->stamp = currentStamp();
    entry->width = width;
    entry->height = height;
    entry->type = type;
    entry->bytes = bytesOf(width, height, type);
    source.attach(link.get());
    if (!entries_.pushBack(entry.get())) {
        source.detach(link.get());
        throw std::bad_alloc();
    }
    entry->link = link.release();
    entry->holder = holder.release();
    entry.release();
    std::sort(entries_.begin(), entries_.end(), [](const Entry* a, const Entry* b) { return a->id > b->id; });
    return id;
}

TextureCache::Entry* TextureCache::find(std::uint16_t id) const {
    std::uint32_t low = 0;
    std::uint32_t high = entries_.size();
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        Entry* entry = entries_[middle];
        if (entry->id == id) return entry;
        if (entry->id > id) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return nullptr;
}

TextureCache::Entry* TextureCache::findVictim(const Entry& wanted, std::uint32_t now) const {
    if (now == 0) return nullptr;
    Entry* previousFrame = nullptr;
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        Entry* entry = entries_[i];
        if (entry->holder->textureIndex == -1 || entry->width != wanted.width ||
            entry->height != wanted.height || entry->type != wanted.type)
            continue;
        if (entry->stamp < now - 1) return entry;
        if (entry->stamp == now - 1) previousFrame = entry;
    }
    return previousFrame;
}

std::int32_t TextureCache::use(std::uint16_t id) {
    // The load below allocates, and a release of memory run from there must
    // not take the record it is loading.
    os::CacheWork work(*os::MemoryPressure::holderOf(memoryHandle_));
    Entry* entry = find(id);
    if (entry == nullptr) return -1;
    const std::uint32_t now = currentStamp();
    entry->stamp = now;
    if (entry->holder->textureIndex != -1) {
        return store_->textureName(entry->holder->textureIndex, entry->holder);
    }
    if (entry->bytes > kBudget) return -1;

    if (total_ + entry->bytes > kBudget) {
        Entry* victim = findVictim(*entry, now);
        if (victim == nullptr) return -1;
        // The texture changes hands: its holder now reads the wanted image
        // and fills the texture again on the next load.
        std::swap(entry->holder, victim->holder);
        entry->holder->setLink(entry->link);
        victim->holder->setLink(victim->link);
    } else {
        store_->addRecord(kRecordFlags, entry->holder, &entry->holder->textureIndex);
        total_ += entry->bytes;
    }
    return store_->textureName(entry->holder->textureIndex, entry->holder);
}

std::uint32_t TextureCache::releaseMemory(std::uint32_t bytes) {
    // The textures belong to the GL context's thread.
    if (!onApplicationThread()) return 0;
    std::uint64_t released = 0;
    for (std::uint32_t i = 0; i < entries_.size() && released < bytes; ++i) {
        Entry* entry = entries_[i];
        if (entry->holder->textureIndex == -1) continue;
        // The store writes -1 into the holder's index.
        store_->release(entry->holder->textureIndex);
        released += entry->bytes;
    }
    total_ -= released;
    return released > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(released);
}

}  // namespace graphics
