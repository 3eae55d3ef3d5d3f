// The routing graph image of an atlas ("YRTG"), read from one of its map
// files: the header, the equivalence list and the small sections in memory;
// node records from the file on every request, through streams of their own
// per search direction so that the two directions never move each other's
// read positions.  No locks: two searches in one direction must not share
// the object.
//
// Every count, index and offset that the image gives is checked against the
// table it points into; what does not fit is MapFormatException.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/HashMap.h"
#include "map/sections/TGraph.h"

namespace os {
class InputStream;
}

namespace map {
class RoutingProfile;
struct TurnTable;
}  // namespace map

namespace routing {

class TGraphFile final : public map::TGraph {
public:
    static constexpr std::uint32_t kVersion = 3;
    static constexpr std::uint32_t kHeaderSize = 4168;

    TGraphFile();
    ~TGraphFile() override;
    TGraphFile(const TGraphFile&) = delete;
    TGraphFile& operator=(const TGraphFile&) = delete;

    bool isLoaded() const override { return loaded_; }
    const map::RoutingProfile* profile(std::uint32_t kind, std::uint32_t variant) const override;
    bool isSharedElement(std::uint32_t slot, std::uint32_t localId) const override;
    void equivalentElements(std::uint32_t elementId, std::vector<std::uint32_t>& out) const override;
    std::int32_t graphSlotOfMap(std::int32_t mapNumber) const override;
    std::int32_t mapOfGraphSlot(std::int32_t slot) const override;
    map::TGraphNode& readNode(std::uint32_t direction, std::uint32_t slot, std::uint32_t localId,
                              map::TGraphNode& out) override;
    std::uint32_t turnTableIndex(std::uint32_t slot, std::uint32_t localId) override;
    const map::TurnTable* turnTable(std::uint32_t index) const override;
    std::uint32_t conditionGroupCount() const override {
        return static_cast<std::uint32_t>(conditionGroups_.size());
    }
    std::uint32_t costClassCount() const override { return static_cast<std::uint32_t>(costClasses_.size()); }
    std::uint32_t findProfileKey(const std::uint32_t* key) const override;
    std::uint32_t costColumn(std::uint32_t costClass, std::uint32_t keyPosition) const override;
    const map::ConditionItem* conditionGroup(std::uint32_t group, std::uint32_t& count) const override;
    const map::DateTimeRule* ruleList(std::uint32_t list, std::uint32_t& count) const override;

    void readHeader(os::StreamSource& source, std::uint64_t imageOffset,
                    const map::RoutableMapList& routableMaps) override;

    // The first slot whose map identity has all four parts; false when none.
    bool findMapSlot(std::int32_t stamp, std::uint16_t number, std::uint8_t firstPart,
                     std::uint8_t secondPart, std::uint32_t& slot) const;

    // For the users of the whole tables and for tests.
    std::uint32_t profileCount() const;
    std::uint32_t turnTableCount() const;
    // Bits 8-23 the first item, 24-31 the count, 0-7 the items' flags.
    const std::vector<std::uint32_t>& conditionGroupEntries() const { return conditionGroups_; }
    // Bits 0-23 the first rule, 24-31 the count.
    const std::vector<std::uint32_t>& ruleListEntries() const { return ruleLists_; }
    // Bits 0-23 the first column, 24-31 the column count.
    const std::vector<std::uint32_t>& costClassEntries() const { return costClasses_; }
    const std::vector<std::uint32_t>& profileKeys() const { return profileKeys_; }
    const std::array<std::uint8_t, kHeaderSize>& header() const { return header_; }

private:
    void readEquivalences(os::InputStream& stream);
    void readTurnTables(os::StreamSource& source, std::uint64_t offset);
    void readConditions(os::InputStream& stream, std::uint64_t offset);
    void readRules(os::InputStream& stream, std::uint64_t offset);
    void readCostClasses(os::InputStream& stream, std::uint64_t offset);
    void readProfiles(os::StreamSource& source, std::uint64_t offset);
    void buildMapIndex(const map::RoutableMapList& routableMaps);
    std::uint32_t headerWord(std::size_t at) const;
    std::uint64_t headerOffset(std::size_t at) const;
    // Where the node record of (slot, local id) lies, through index.
    std::uint32_t readNodeHead(os::InputStream& index, os::InputStream& nodes, std::uint32_t slot,
                               std::uint32_t localId, std::uint32_t& entry);

    std::unique_ptr<os::StreamSource> source_;
    std::array<std::unique_ptr<os::InputStream>, 2> nodeStreams_;
    std::array<std::unique_ptr<os::InputStream>, 2> indexStreams_;
    std::unique_ptr<os::InputStream> turnIndexStream_;
    std::vector<std::int32_t> slotOfMap_;
    std::vector<std::int32_t> mapOfSlot_;
    std::vector<map::TurnTable> turnTables_;
    std::vector<map::ConditionItem> conditionItems_;
    std::vector<std::uint32_t> conditionGroups_;
    std::vector<map::DateTimeRule> rules_;
    std::vector<std::uint32_t> ruleLists_;
    std::vector<std::uint32_t> profileKeys_;
    // (start_j + k) x K + p, least significant bit first.
    std::vector<std::uint8_t> applicability_;
    std::vector<std::uint32_t> costClasses_;
    std::vector<map::RoutingProfile> profiles_;
    // The hash map's walk moves its iterator over the nodes, not the data.
    mutable os::HashMap<std::uint32_t, std::uint32_t> equivalence_{16};
    std::array<std::uint8_t, kHeaderSize> header_{};
    // Bytes of the image from its start to the end of the source.
    std::uint64_t imageSize_ = 0;
    bool loaded_ = false;
};

// The program's 32 default profiles: entry 2 of kind 2, entry 3 of kind 3,
// the others of kind 0.  Entry 0 is what every graph section and graph
// cursor starts from; an index beyond the table takes entry 0.
const map::RoutingProfile& defaultRoutingProfile(std::uint32_t index);

// The factory the program installs for the atlas.
std::unique_ptr<map::TGraph> createTGraphFile();

}  // namespace routing
