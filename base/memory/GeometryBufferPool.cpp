#include "base/memory/GeometryBufferPool.h"

#include <algorithm>
#include <bit>
#include <new>

namespace os {

namespace {

constexpr std::uint32_t kLargestClass = GeometryBufferPool::kClassCount - 1;

std::uint32_t clampToWord(std::uint64_t value) {
    return value > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

}  // namespace

bool GeometryBuffer::reserve(std::uint32_t vertices, std::uint32_t flags) {
    const std::uint64_t used = positions.size();
    if (positions.capacity() - used >= 3ull * vertices) return true;
    const std::uint64_t room = ((vertices + used / 3) / 256 + 1) * 256;
    if (3 * room > UINT32_MAX) return false;
    const auto v = static_cast<std::uint32_t>(room);
    bool ok = positions.reserve(3 * v);
    if ((flags & kShortTriples) != 0) ok = shortTriples.reserve(3 * v) && ok;
    if ((flags & kByteTriples) != 0) ok = byteTriples.reserve(3 * v) && ok;
    if ((flags & kWords) != 0) ok = words.reserve(v) && ok;
    if ((flags & kWordPairs) != 0) ok = wordPairs.reserve(2 * v) && ok;
    return ok;
}

bool GeometryBuffer::copy(const GeometryBuffer& source) {
    tag = source.tag;
    generation = source.generation;
    bool ok = positions.assign(source.positions);
    ok = shortTriples.assign(source.shortTriples) && ok;
    ok = byteTriples.assign(source.byteTriples) && ok;
    ok = words.assign(source.words) && ok;
    ok = wordPairs.assign(source.wordPairs) && ok;
    return ok;
}

std::uint32_t GeometryBuffer::bytes() const {
    return clampToWord(std::uint64_t{positions.capacity()} * 4 + shortTriples.capacity() * 2ull +
                       byteTriples.capacity() + words.capacity() * 4ull + wordPairs.capacity() * 4ull);
}

GeometryHolder::~GeometryHolder() { delete buffer_; }

GeometryBufferPool::GeometryBufferPool()
    : holder_(MemoryPressure::instance().add(this, &GeometryBufferPool::releaseMemory, kMemoryClassBits)) {}

GeometryBufferPool::~GeometryBufferPool() {
    // Unregistered first, so that no release walks the classes while they
    // go away.
    MemoryPressure::instance().remove(holder_);
    for (Vector<GeometryBuffer*>& buffers : classes_) buffers.deleteAll();
}

std::uint32_t GeometryBufferPool::sizeClass(std::uint64_t positionWords) {
    if (positionWords <= 128) return 0;
    const auto bits = static_cast<std::uint32_t>(std::bit_width(positionWords - 1));
    return std::min(bits - 7, kLargestClass);
}

std::uint32_t GeometryBufferPool::primitiveCount(std::int32_t kind, std::uint32_t count) {
    switch (kind) {
    case 0:
        return count / 3;
    case 1:
        return count;
    default:
        return 0;
    }
}

GeometryBuffer* GeometryBufferPool::take(std::uint32_t sizeClass, std::uint16_t tag, bool smallerToo) {
    const auto takeAt = [](Vector<GeometryBuffer*>& buffers, std::uint32_t index) {
        GeometryBuffer* buffer = buffers[index];
        buffers[index] = buffers.back();
        buffers.popBack();
        return buffer;
    };
    if (tag != GeometryBuffer::kNoTag) {
        for (std::uint32_t c = sizeClass; c < kClassCount; ++c) {
            Vector<GeometryBuffer*>& buffers = classes_[c];
            for (std::uint32_t i = 0; i < buffers.size(); ++i) {
                if (buffers[i]->tag == tag) return takeAt(buffers, i);
            }
        }
    }
    for (std::uint32_t c = sizeClass; c < kClassCount; ++c) {
        if (!classes_[c].isEmpty()) return takeAt(classes_[c], classes_[c].size() - 1);
    }
    if (smallerToo) {
        for (std::uint32_t c = sizeClass; c-- > 0;) {
            if (!classes_[c].isEmpty()) return takeAt(classes_[c], classes_[c].size() - 1);
        }
    }
    return nullptr;
}

GeometryHolder* GeometryBufferPool::acquire(std::int32_t purpose, std::uint16_t tag, std::uint32_t vertices,
                                            std::uint32_t flags, std::int32_t kind) {
    const std::uint32_t room = std::max(vertices, 128u);
    GeometryBuffer* buffer;
    {
        CacheWork work(*MemoryPressure::holderOf(holder_));
        buffer = take(sizeClass(3ull * room), tag, true);
    }
    if (buffer == nullptr) {
        buffer = new (std::nothrow) GeometryBuffer;
        if (buffer == nullptr) return nullptr;
    }
    buffer->tag = tag;
    buffer->reserve(room, flags);
    GeometryHolder* holder = wrap(purpose, kind, buffer);
    // A holder that could not be made leaves the buffer with the pool.
    if (holder == nullptr) release(buffer);
    return holder;
}

void GeometryBufferPool::grow(GeometryHolder* holder, std::uint32_t vertices, std::uint32_t flags) {
    if (holder == nullptr || holder->buffer() == nullptr) return;
    GeometryBuffer* current = holder->buffer();
    const std::uint64_t used = current->positions.size();
    if (current->positions.capacity() - used < 3ull * vertices) {
        GeometryBuffer* larger;
        {
            CacheWork work(*MemoryPressure::holderOf(holder_));
            larger = take(sizeClass(3ull * vertices + used), current->tag, false);
        }
        if (larger != nullptr && larger->copy(*current)) {
            release(current);
            holder->setBuffer(larger);
            current = larger;
            // A pooled buffer of the class may still be short of the request,
            // and the copy gave the other arrays only what the old one held.
            current->reserve(vertices, flags);
        } else {
            // A copy cut short by lack of memory would lose vertices: the
            // holder keeps its own buffer.
            release(larger);
            current->reserve(vertices, flags);
        }
    }
    current->generation = static_cast<std::uint16_t>(frameNumber_);
}

void GeometryBufferPool::release(GeometryBuffer* buffer) {
    if (buffer == nullptr) return;
    buffer->positions.resize(0);
    buffer->shortTriples.resize(0);
    buffer->byteTriples.resize(0);
    buffer->words.resize(0);
    buffer->wordPairs.resize(0);
    const std::uint32_t c = sizeClass(buffer->positions.capacity());
    bool kept;
    {
        CacheWork work(*MemoryPressure::holderOf(holder_));
        kept = classes_[c].pushBack(buffer);
    }
    // Without room in its class the buffer is freed rather than lost.
    if (!kept) delete buffer;
}

void GeometryBufferPool::releaseHolder(GeometryHolder* holder) {
    if (holder == nullptr) return;
    release(holder->takeBuffer());
    delete holder;
}

void GeometryBufferPool::nextFrame() {
    {
        CacheWork work(*MemoryPressure::holderOf(holder_));
        const std::uint32_t now = frameNumber_ & 0xFF;
        for (Vector<GeometryBuffer*>& buffers : classes_) {
            std::uint32_t i = 0;
            while (i < buffers.size()) {
                const std::uint32_t age = (now - (buffers[i]->generation & 0xFFu)) & 0xFFu;
                if (age > kGenerationWindow) {
                    delete buffers[i];
                    buffers[i] = buffers.back();
                    buffers.popBack();
                } else {
                    ++i;
                }
            }
        }
    }
    ++frameNumber_;
}

std::uint32_t GeometryBufferPool::bytes() {
    CacheWork work(*MemoryPressure::holderOf(holder_));
    std::uint64_t total = 0;
    for (const Vector<GeometryBuffer*>& buffers : classes_) {
        for (const GeometryBuffer* buffer : buffers) total += buffer->bytes();
    }
    return clampToWord(total);
}

std::uint32_t GeometryBufferPool::pooledCount(std::uint32_t sizeClass) {
    if (sizeClass >= kClassCount) return 0;
    CacheWork work(*MemoryPressure::holderOf(holder_));
    return classes_[sizeClass].size();
}

std::uint32_t GeometryBufferPool::releaseMemory(std::uint32_t bytes) {
    // The registry's walk already holds the lock; a direct call takes it.
    CacheWork work(*MemoryPressure::holderOf(holder_));
    std::uint32_t released = 0;
    std::uint32_t wanted = bytes;
    // Nothing wanted frees nothing: the walk asks for 0 once the others
    // have given enough.
    if (wanted == 0) return 0;
    for (std::uint32_t c = kClassCount; c-- > 0;) {
        Vector<GeometryBuffer*>& buffers = classes_[c];
        while (!buffers.isEmpty()) {
            GeometryBuffer* buffer = buffers.back();
            buffers.popBack();
            const std::uint32_t size = buffer->bytes();
            delete buffer;
            released += size;
            if (size >= wanted) return released;
            wanted -= size;
        }
    }
    return released;
}

}  // namespace os
