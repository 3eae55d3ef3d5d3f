/*
 * Holds the words of all groups in one flat vector, with keys_ mapping a key to the index where
 * its group starts. A caller appends a group first and then passes the returned index to addKey.
 * Records live apart from this, in a vector that keeps their order.
 */
#include "services/traffic/JamValueStore.h"

#include <algorithm>
#include <unordered_set>

namespace services::traffic {

JamValueStore::JamValueStore() = default;

JamValueStore::~JamValueStore() = default;

void JamValueStore::clearRecords() { records_.clear(); }

void JamValueStore::updateRecords(const std::vector<std::uint32_t>& newIds,
                                  const std::vector<std::uint32_t>& removedIds, JamRecordSource& source) {
    // A set makes repeated or unknown ids harmless. Dropping comes before adding, so an id in both
    // lists ends up with a fresh record.
    const std::unordered_set<std::uint32_t> removed(removedIds.begin(), removedIds.end());
    std::erase_if(records_, [&](const JamRecord& r) { return removed.count(r.id()) != 0; });
    for (const std::uint32_t id : newIds) {
        JamRecord record;
        source.fillRecord(id, record);
        records_.push_back(record);
    }
}

std::uint32_t JamValueStore::recordCount() { return static_cast<std::uint32_t>(records_.size()); }

bool JamValueStore::getRecord(std::uint32_t index, JamRecord& out) {
    if (index >= records_.size()) return false;
    out = records_[index];
    return true;
}

// Both go together, since the keys hold indexes into the words.
void JamValueStore::clearValues() {
    words_.clear();
    keys_.clear(true);
}

std::uint32_t JamValueStore::appendValues(const std::vector<std::uint32_t>& values) {
    const auto start = static_cast<std::uint32_t>(words_.size());
    // {7, 8} becomes 15, 16.
    for (std::size_t i = 0; i < values.size(); ++i) words_.push_back(encode(values[i], i == 0));
    return start;
}

void JamValueStore::addKey(std::uint32_t key, std::uint32_t start) { keys_.insert(key, start); }

std::uint32_t JamValueStore::getValues(std::uint32_t key, std::vector<std::uint32_t>& out) {
    const std::uint32_t* start = keys_.find(key);
    if (start == nullptr) return 0;
    out.clear();
    for (std::size_t i = *start; i < words_.size(); ++i) {
        // The group's own first word has the start bit too, so it is exempt from the check.
        if (i != *start && startsGroup(words_[i])) break;
        out.push_back(words_[i] >> 1);
    }
    return static_cast<std::uint32_t>(out.size());
}

std::uint8_t JamValueStore::tag() { return tag_; }

void JamValueStore::setTag(std::uint8_t tag) { tag_ = tag; }

}  // namespace services::traffic
