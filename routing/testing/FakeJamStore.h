// A jam store view held in memory: jams with their nodes and thresholds,
// and the jams of each directed element key.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "routing/graph/JamList.h"

namespace routing::testing {

class FakeJamStore final : public JamStoreView {
public:
    // Returns the new jam's index.
    std::uint32_t addJam(std::uint32_t node, std::uint32_t threshold) {
        jams_.push_back(JamRecordView{node, threshold});
        return static_cast<std::uint32_t>(jams_.size() - 1);
    }
    // Puts jam on key; the jam need not exist (the store may name more).
    void place(std::uint32_t key, std::uint32_t jam) { onKey_[key].push_back(jam); }

    std::uint32_t jamCount() override { return static_cast<std::uint32_t>(jams_.size()); }
    JamRecordView jam(std::uint32_t index) override { return jams_.at(index); }
    bool jamsOn(std::uint32_t key, std::vector<std::uint32_t>& out) override {
        out.clear();
        const auto it = onKey_.find(key);
        if (it == onKey_.end() || it->second.empty()) return false;
        out = it->second;
        return true;
    }

private:
    std::vector<JamRecordView> jams_;
    std::map<std::uint32_t, std::vector<std::uint32_t>> onKey_;
};

}  // namespace routing::testing
