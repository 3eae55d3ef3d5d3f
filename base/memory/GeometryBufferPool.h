// Vertex arrays that 3D drawing rebuilds frame after frame are not given back
// to the heap when drawing is done with them: the pool keeps them, sorted by
// their position capacity into size classes, and hands them out again.
// Pooled buffers that nobody grew for more than nine frames are freed, and
// the whole pool gives memory back when the heap runs short.
//
// The pool does not know what drawing code does with a buffer: a derived
// pool wraps each buffer it hands out in a holder of its own kind.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/memory/MemoryPressure.h"

namespace os {

class GeometryBuffer {
public:
    // Bits of the flags of reserve(): the arrays to make room in besides
    // the positions, which always get room.
    static constexpr std::uint32_t kShortTriples = 1;
    static constexpr std::uint32_t kByteTriples = 2;
    static constexpr std::uint32_t kWordPairs = 4;
    static constexpr std::uint32_t kWords = 8;

    static constexpr std::uint16_t kNoTag = 0xFFFF;

    GeometryBuffer() = default;
    GeometryBuffer(const GeometryBuffer&) = delete;
    GeometryBuffer& operator=(const GeometryBuffer&) = delete;

    std::uint32_t vertexCount() const { return positions.size() / 3; }

    // Room for that many more vertices; when the positions lack it, every
    // array asked for is reserved for the whole vertex count rounded up past
    // the next multiple of 256.  False when memory ran out.
    bool reserve(std::uint32_t vertices, std::uint32_t flags);

    // This buffer's arrays become copies of the source's; tag and generation
    // too.  False when memory ran out (the arrays are then incomplete).
    bool copy(const GeometryBuffer& source);

    // What the arrays occupy: their capacities in bytes.
    std::uint32_t bytes() const;

    // The owner's key for finding this buffer again; kNoTag matches nothing.
    std::uint16_t tag = kNoTag;
    // The pool's frame number when the buffer was last grown; its low 8 bits
    // count.
    std::uint16_t generation = 0;
    // Three per vertex.
    Vector<std::int32_t> positions;
    Vector<std::uint16_t> shortTriples;
    Vector<std::int8_t> byteTriples;
    // One per vertex.
    Vector<std::uint32_t> words;
    // Two per vertex.
    Vector<std::int32_t> wordPairs;
};

// What drawing code holds a pooled buffer in.  The holder owns its buffer
// and frees it if it still has one when it goes away.
class GeometryHolder {
public:
    explicit GeometryHolder(GeometryBuffer* buffer) : buffer_(buffer) {}
    virtual ~GeometryHolder();
    GeometryHolder(const GeometryHolder&) = delete;
    GeometryHolder& operator=(const GeometryHolder&) = delete;

    GeometryBuffer* buffer() const { return buffer_; }
    // Hands the buffer over to the caller; the holder has none afterwards.
    GeometryBuffer* takeBuffer() {
        GeometryBuffer* buffer = buffer_;
        buffer_ = nullptr;
        return buffer;
    }
    void setBuffer(GeometryBuffer* buffer) { buffer_ = buffer; }

private:
    GeometryBuffer* buffer_;
};

class GeometryBufferPool {
public:
    static constexpr std::uint32_t kClassCount = 12;
    // A pooled buffer survives the frames up to this many after its
    // generation.
    static constexpr std::uint32_t kGenerationWindow = 9;
    static constexpr std::int32_t kMemoryClassBits = 1;

    GeometryBufferPool();
    virtual ~GeometryBufferPool();
    GeometryBufferPool(const GeometryBufferPool&) = delete;
    GeometryBufferPool& operator=(const GeometryBufferPool&) = delete;

    // The class of a buffer with room for that many position words: 0 up to
    // 128, then one class per doubling, everything past 131072 in the last.
    static std::uint32_t sizeClass(std::uint64_t positionWords);

    // primitiveCount(kind, vertices or indices drawn).
    static std::uint32_t primitiveCount(std::int32_t kind, std::uint32_t count);

    // A holder (made by wrap) of a buffer with room for at least 128 and at
    // least `vertices` vertices, reused from the pool when one fits (one with
    // the same tag first); null when memory ran out.
    GeometryHolder* acquire(std::int32_t purpose, std::uint16_t tag, std::uint32_t vertices,
                            std::uint32_t flags, std::int32_t kind);

    // Room for `vertices` more vertices in the holder's buffer, by moving
    // its content into a larger pooled buffer when there is one.  Marks the
    // buffer as used in the current frame.
    void grow(GeometryHolder* holder, std::uint32_t vertices, std::uint32_t flags);

    // Empties the buffer and keeps it for reuse.  Null is ignored.
    void release(GeometryBuffer* buffer);

    // Puts the holder's buffer (if any) back into the pool and deletes the
    // holder.  Null is ignored.
    void releaseHolder(GeometryHolder* holder);

    // Frees the pooled buffers that are too old, then counts the frame.
    // Called once per drawn frame.
    void nextFrame();
    std::uint32_t frameNumber() const { return frameNumber_; }

    // What the pooled buffers occupy.
    std::uint32_t bytes();
    std::uint32_t pooledCount(std::uint32_t sizeClass);

    // The memory-holder callback: frees pooled buffers from the largest
    // class down until the amount is reached.  Returns the bytes freed.
    std::uint32_t releaseMemory(std::uint32_t bytes);

protected:
    virtual GeometryHolder* wrap(std::int32_t purpose, std::int32_t kind, GeometryBuffer* buffer) = 0;

private:
    // A pooled buffer for the class and tag, taken out of its class, or
    // null.  With smallerToo, classes below the asked one are tried last.
    GeometryBuffer* take(std::uint32_t sizeClass, std::uint16_t tag, bool smallerToo);

    Vector<GeometryBuffer*> classes_[kClassCount];
    MemoryPressure::Handle holder_ = nullptr;
    std::uint32_t frameNumber_ = 0;
};

}  // namespace os
