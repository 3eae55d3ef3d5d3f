// What a path search keeps of the jams it meets: the jam store's view of
// its jams (each with the node whose search tree wants re-opening once
// enough delay has been met on it), and the per-search accumulator that
// sums the delays met on each jam and lists the nodes to re-open.
#pragma once

#include <cstdint>
#include <vector>

namespace routing {

struct JamRecordView {
    // The node whose backward search tree is re-opened.
    std::uint32_t node = 0;
    // The accumulated delay at which the jam reports its node.
    std::uint32_t threshold = 0;
};

class JamStoreView {
public:
    virtual ~JamStoreView() = default;
    virtual std::uint32_t jamCount() = 0;
    // index below jamCount().
    virtual JamRecordView jam(std::uint32_t index) = 0;
    // Replaces out with the indices of the jams on the directed element key
    // (element x 2 + 0 along, + 1 against); false when there are none.
    virtual bool jamsOn(std::uint32_t key, std::vector<std::uint32_t>& out) = 0;
};

class JamList {
public:
    static constexpr std::uint32_t kMaxDelay = 0x7FFFFFFFu;

    // source may be null: the list then never reports anything.
    explicit JamList(JamStoreView* source);

    // Adds delay to every jam on the directed element; a jam that reaches
    // its threshold puts its node on the re-open list, once.
    void addDelay(std::uint32_t key, std::uint32_t delay);
    void clearReopened() { reopened_.clear(); }
    const std::vector<std::uint32_t>& reopened() const { return reopened_; }

    std::uint32_t jamCount() const { return static_cast<std::uint32_t>(accumulated_.size()); }
    std::uint32_t accumulatedDelay(std::uint32_t jam) const { return accumulated_[jam] >> 1; }
    bool reported(std::uint32_t jam) const { return (accumulated_[jam] & 1u) != 0; }

private:
    JamStoreView* source_;
    // Bit 0: the node is on the re-open list; bits 1-31 the delay.
    std::vector<std::uint32_t> accumulated_;
    std::vector<std::uint32_t> reopened_;
    std::vector<std::uint32_t> scratch_;
};

}  // namespace routing
