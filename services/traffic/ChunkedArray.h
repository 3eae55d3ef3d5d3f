// A growable array kept in chunks of 4096 bytes, so that the levels store
// grows its records, links and id lists without ever moving what it holds
// and gives memory back a chunk at a time when it shrinks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace services::traffic {

template <class T, std::uint32_t PerChunk>
requires std::is_trivially_copyable_v<T>
class ChunkedArray {
    static_assert(sizeof(T) * PerChunk == 4096, "a chunk holds 4096 bytes");

public:
    static constexpr std::uint32_t kPerChunk = PerChunk;

    ChunkedArray() = default;
    ChunkedArray(const ChunkedArray& other) { *this = other; }
    ChunkedArray& operator=(const ChunkedArray& other) {
        if (this == &other) return *this;
        clear();
        for (std::uint32_t c = 0; c < other.chunks_.size(); ++c) {
            const std::uint32_t n = c + 1 == other.chunks_.size() ? other.fill_ : PerChunk;
            appendRun(other.chunks_[c].get(), n);
        }
        return *this;
    }
    ChunkedArray(ChunkedArray&&) noexcept = default;
    ChunkedArray& operator=(ChunkedArray&&) noexcept = default;

    std::uint32_t size() const {
        return chunks_.empty() ? 0 : fill_ + static_cast<std::uint32_t>(chunks_.size() - 1) * PerChunk;
    }
    bool empty() const { return chunks_.empty(); }

    T& operator[](std::uint32_t i) { return chunks_[i / PerChunk][i % PerChunk]; }
    const T& operator[](std::uint32_t i) const { return chunks_[i / PerChunk][i % PerChunk]; }

    // Returns the index of the new element.
    std::uint32_t append(const T& value) {
        if (chunks_.empty() || fill_ == PerChunk) addChunk();
        chunks_.back()[fill_] = value;
        return indexOf(fill_++);
    }

    // Copies count elements, a chunk's run at a time.
    void appendRun(const T* values, std::uint32_t count) {
        while (count > 0) {
            if (chunks_.empty() || fill_ == PerChunk) addChunk();
            const std::uint32_t run = std::min(count, PerChunk - fill_);
            std::copy(values, values + run, chunks_.back().get() + fill_);
            fill_ += run;
            values += run;
            count -= run;
        }
    }

    // Cuts the array to n elements (n at most the size); the chunks past the
    // new end are freed.
    void truncate(std::uint32_t n) {
        if (n >= size()) return;
        const std::uint32_t keep = (n + PerChunk - 1) / PerChunk;
        chunks_.resize(keep);
        fill_ = keep == 0 ? 0 : n - (keep - 1) * PerChunk;
    }

    void clear() {
        chunks_.clear();
        fill_ = 0;
    }

    std::uint32_t chunkCount() const { return static_cast<std::uint32_t>(chunks_.size()); }

private:
    // A fresh chunk is zero-filled, so that no element is ever read unset.
    void addChunk() {
        chunks_.push_back(std::make_unique<T[]>(PerChunk));
        fill_ = 0;
    }
    std::uint32_t indexOf(std::uint32_t inChunk) const {
        return static_cast<std::uint32_t>(chunks_.size() - 1) * PerChunk + inChunk;
    }

    std::uint32_t fill_ = 0;
    std::vector<std::unique_ptr<T[]>> chunks_;
};

}  // namespace services::traffic
