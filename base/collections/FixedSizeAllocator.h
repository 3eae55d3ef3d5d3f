// Element store for node-based collections: slots of one size from chunks
// that double in capacity (32, 64, ... up to a maximum), all given back at
// once.  There is no per-element release; users keep their own free lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace os {

class FixedSizeAllocator {
public:
    FixedSizeAllocator(std::uint32_t elementSize, std::uint32_t maxChunkCapacity);
    virtual ~FixedSizeAllocator();
    FixedSizeAllocator(const FixedSizeAllocator&) = delete;
    FixedSizeAllocator& operator=(const FixedSizeAllocator&) = delete;

    // A slot of elementSize bytes, or null when no chunk could be had.
    virtual void* allocate();
    // Releases every chunk; the next request opens a 32-element chunk again.
    void freeAll();

    std::uint32_t elementSize() const { return elementSize_; }
    std::uint32_t chunkCapacity() const { return chunkCapacity_; }
    std::uint32_t maxChunkCapacity() const { return maxChunkCapacity_; }
    // Elements provided by all chunks.
    std::uint32_t total() const { return total_; }

protected:
    using ElementFunction = void (*)(void* element);
    // The typed form constructs each slot it hands out and destroys the used
    // ones when its chunks go.
    void setElementFunctions(ElementFunction construct, ElementFunction destroy) {
        construct_ = construct;
        destroy_ = destroy;
    }

private:
    struct Chunk {
        unsigned char* data;
        Chunk* next;
        std::uint32_t used;
    };

    static constexpr std::uint32_t kInitialCapacity = 16;

    std::uint32_t elementSize_;
    std::uint32_t chunkCapacity_ = kInitialCapacity;
    std::uint32_t maxChunkCapacity_;
    Chunk* chunks_ = nullptr;
    std::uint32_t fill_ = kInitialCapacity;
    std::uint32_t total_ = 0;
    ElementFunction construct_ = nullptr;
    ElementFunction destroy_ = nullptr;
};

// Runs T's default constructor on every slot it hands out and T's destructor
// on every used slot when it frees its chunks, provided the element size is
// sizeof(T).
template <class T>
class TypedFixedSizeAllocator final : public FixedSizeAllocator {
public:
    TypedFixedSizeAllocator(std::uint32_t elementSize, std::uint32_t maxChunkCapacity)
        : FixedSizeAllocator(elementSize, maxChunkCapacity) {
        if (elementSize == sizeof(T))
            setElementFunctions([](void* p) { ::new (p) T(); }, [](void* p) { static_cast<T*>(p)->~T(); });
    }
    ~TypedFixedSizeAllocator() override { freeAll(); }
};

// Node slots of 32-bit keyed hash maps, {u32 key, value, ...}, whose value
// field (the bytes after the key) is preset in every fresh slot: to the byte
// 0xFF for maps of byte values whose empty value is 255, or to the 32-bit
// word 0.  Slots too small for a key and a word are handed out unprepared.
class PresetFixedSizeAllocator final : public FixedSizeAllocator {
public:
    enum class Preset { ByteFF, ZeroWord };

    PresetFixedSizeAllocator(std::uint32_t elementSize, std::uint32_t maxChunkCapacity, Preset preset)
        : FixedSizeAllocator(elementSize, maxChunkCapacity) {
        if (elementSize < 8) return;
        if (preset == Preset::ByteFF)
            setElementFunctions([](void* p) { static_cast<std::uint8_t*>(p)[4] = 0xFF; }, nullptr);
        else
            setElementFunctions([](void* p) { std::memset(static_cast<std::uint8_t*>(p) + 4, 0, 4); },
                                nullptr);
    }
};

}  // namespace os
