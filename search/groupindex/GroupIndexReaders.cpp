#include "search/groupindex/GroupIndexReaders.h"

#include <algorithm>
#include <limits>

#include "base/streams/StreamSource.h"
#include "base/text/Locale.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "map/atlas/AtlasGroupIndexMatch.h"
#include "map/atlas/AtlasGroups.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/formats/indexes/AtlasTypeTable.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "search/nameindex/NameSearchIndex.h"
#include "search/nameindex/NodeTypeSummaryReader.h"

namespace search {
namespace {

// Entries are read in slices, so a category report over a large atlas never
// holds every entry at once.
constexpr std::uint32_t kEntrySlice = 4096;

// Hands the sink sorted, distinct ids as runs.
void markRuns(std::vector<std::uint32_t>& ids, map::GlobalIdSink& sink) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::size_t i = 0;
    while (i < ids.size()) {
        std::size_t j = i + 1;
        while (j < ids.size() && ids[j] == ids[j - 1] + 1) ++j;
        sink.mark(ids[i], static_cast<std::uint32_t>(j - i));
        i = j;
    }
}

// Which maps a section holds names of: found once by reading the extra
// values of all its entries, as nothing else in the section lists them.
class Coverage {
public:
    bool covers(NameSearchIndex& index, const GroupMapIds& ids, std::uint32_t map) {
        if (!index.isOpen()) return false;
        if (!known_) {
            Collector collect(ids, maps_);
            std::vector<NameIndexEntry> none;
            for (std::uint32_t first = 0; first < index.entryCount(); first += kEntrySlice)
                index.readEntries(first, std::min(kEntrySlice, index.entryCount() - first), &collect, none);
            known_ = true;
        }
        return std::binary_search(maps_.begin(), maps_.end(), map);
    }
    void reset() {
        known_ = false;
        maps_.clear();
    }

private:
    class Collector final : public NameEntryFilter {
    public:
        Collector(const GroupMapIds& ids, std::vector<std::uint32_t>& maps) : ids_(ids), maps_(maps) {}
        int accept(std::uint32_t, std::uint32_t, std::uint16_t, std::uint16_t) override { return 0; }
        int acceptEntry(const NameIndexEntry& e) override {
            std::uint32_t map = 0;
            if (!ids_.mapOf(e.extra, map)) return 0;
            const auto at = std::lower_bound(maps_.begin(), maps_.end(), map);
            if (at == maps_.end() || *at != map) maps_.insert(at, map);
            return 0;
        }

    private:
        const GroupMapIds& ids_;
        std::vector<std::uint32_t>& maps_;
    };

    bool known_ = false;
    std::vector<std::uint32_t> maps_;
};

// Keeps the entries whose objects the marker accepts.
class MarkerFilter final : public NameEntryFilter {
public:
    MarkerFilter(const GroupMapIds& ids, const map::GlobalIdMarker& marker) : ids_(ids), marker_(marker) {}
    int accept(std::uint32_t, std::uint32_t, std::uint16_t, std::uint16_t) override { return 1; }
    int acceptEntry(const NameIndexEntry& e) override {
        std::uint32_t id = 0;
        return ids_.globalId(e, id) && marker_.accepts(id) ? 1 : 0;
    }

private:
    const GroupMapIds& ids_;
    const map::GlobalIdMarker& marker_;
};

// The characters of the section's table that a typed cell stands for.
std::vector<std::uint32_t> cellIndices(const NameSearchIndex& index, const os::String& cell) {
    const std::vector<char16_t>& table = index.charTable();
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < cell.length(); ++i) {
        const auto folded = static_cast<char16_t>(os::Locale::toLower(*cell.charAt(i)));
        const auto at = std::lower_bound(table.begin(), table.end(), folded);
        if (at != table.end() && *at == folded) out.push_back(static_cast<std::uint32_t>(at - table.begin()));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool holds(const std::vector<std::uint32_t>& set, std::uint32_t value) {
    return std::binary_search(set.begin(), set.end(), value);
}

class GroupNameReader final : public map::GroupNameIndexReader {
public:
    GroupNameReader(const std::vector<map::AtlasIndexEntry>& entries, const map::AtlasGroup& group)
        : ids_(entries, group) {}

    // The section says its own version in its header; the group index's
    // version (newerLayout) changes nothing in how it is read.
    void open(os::StreamSource& source, std::uint32_t offset, bool) override {
        // Opened again on every match of a search: the same section keeps
        // its reader, and with it the posting cache of the typed word.
        if (!index_.isOpen() || offset != offset_ || &source != source_) {
            index_.open(source, offset, ids_.extraNumber());
            coverage_.reset();
            offset_ = offset;
            source_ = &source;
        }
        found_.clear();
        stepped_ = 0;
    }

    void positionOnWord(const os::String& word) override {
        stepped_ = 0;
        findWord(word);
    }
    void nextWord(const os::String& word) override { findWord(word); }

    void report(map::GlobalIdSink& sink) override {
        std::vector<std::uint32_t> ids;
        ids.reserve(found_.size());
        for (const NameIndexEntry& e : found_) {
            std::uint32_t id = 0;
            if (ids_.globalId(e, id)) ids.push_back(id);
        }
        markRuns(ids, sink);
    }

    std::uint32_t stepOverRest() override {
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(stepped_, std::numeric_limits<std::uint32_t>::max()));
    }
    std::uint32_t entryCount() const override { return index_.isOpen() ? index_.entryCount() : 0; }

    bool collectNextCharacters(const map::GlobalIdMarker& marker, os::String& out) override {
        if (!index_.isOpen()) return false;
        std::vector<char16_t> next;
        if (pattern_.cellCount() >= 3) {
            std::vector<NameIndexEntry> found;
            if (marker.acceptsEverything()) {
                index_.find(pattern_, nullptr, found, &next, nullptr, 0, 0);
            } else {
                // A reader of its own: the posting cache keeps the failures
                // of a walk, and entries this filter rejects must not count
                // as failed for the unfiltered search of the next keystroke.
                NameSearchIndex filtered;
                filtered.open(*source_, offset_, ids_.extraNumber());
                MarkerFilter filter(ids_, marker);
                filtered.find(pattern_, &filter, found, &next, nullptr, 0, 0);
            }
        } else {
            shortNextCharacters(marker, next);
        }
        bool ends = false;
        for (char16_t c : next) {
            if (c == 0) {
                ends = true;
            } else {
                out.appendChar(c);
            }
        }
        return ends;
    }

    bool covers(std::uint32_t map) override { return coverage_.covers(index_, ids_, map); }

private:
    void findWord(const os::String& word) {
        found_.clear();
        if (!index_.isOpen()) return;
        pattern_ = os::SearchPattern(word, true);
        index_.find(pattern_, nullptr, found_, nullptr, nullptr, 0, 0);
        stepped_ += found_.size();
    }

    // The query leaves one and two typed characters without next
    // characters; a word's trigram is posted where the word begins, so its
    // second and third characters are what may follow.  A name of fewer
    // than three characters has no trigram and is not seen ending here.
    void shortNextCharacters(const map::GlobalIdMarker& marker, std::vector<char16_t>& next) {
        const std::uint32_t p = pattern_.cellCount();
        if (p == 0) return;
        std::vector<std::uint32_t> cells[2];
        for (std::uint32_t i = 0; i < p; ++i) {
            cells[i] = cellIndices(index_, pattern_.cells[i]);
            if (cells[i].empty()) return;
        }
        MarkerFilter filter(ids_, marker);
        std::vector<bool> offered(index_.charTable().size(), false);
        std::vector<NameIndexEntry> taken;
        // Posting ranges nest, and a damaged section can make them all
        // cover everything: past a few readings of the whole entry table
        // a character is offered unchecked, which costs a useless key at
        // worst.
        std::uint64_t budget = 4ull * index_.entryCount() + 65536;
        for (std::uint32_t t = 0; t < index_.trigramCount(); ++t) {
            NameTrigram trigram;
            index_.readTrigram(t, trigram);
            if (!holds(cells[0], trigram.c[0]) || (p == 2 && !holds(cells[1], trigram.c[1]))) continue;
            const std::uint32_t follows = trigram.c[p];
            if (follows >= offered.size() || offered[follows]) continue;
            if (!marker.acceptsEverything()) {
                std::uint64_t list = 0;
                std::uint32_t count = 0;
                index_.postingList(t, list, count);
                bool any = false;
                for (std::uint32_t k = 0; k < count && !any; ++k) {
                    if (budget == 0) {
                        any = true;
                        break;
                    }
                    std::uint32_t node = 0, runPosition = 0;
                    index_.readPosting(list, k, node, runPosition);
                    NameNode n;
                    index_.readNode(node, n);
                    const std::uint32_t read =
                        static_cast<std::uint32_t>(std::min<std::uint64_t>(n.entryCount, budget));
                    budget -= std::max<std::uint32_t>(read, 1);
                    taken.clear();
                    any = index_.readEntries(n.firstEntry, read, &filter, taken) != 0;
                }
                if (!any) continue;
            }
            offered[follows] = true;
        }
        for (std::uint32_t i = 0; i < offered.size(); ++i)
            if (offered[i]) next.push_back(index_.charAt(i));
        std::sort(next.begin(), next.end());
        next.erase(std::unique(next.begin(), next.end()), next.end());
    }

    GroupMapIds ids_;
    NameSearchIndex index_;
    os::StreamSource* source_ = nullptr;
    std::uint32_t offset_ = 0;
    os::SearchPattern pattern_;
    std::vector<NameIndexEntry> found_;
    std::uint64_t stepped_ = 0;
    Coverage coverage_;
};

// Keeps the entries whose type the selection holds.
class SelectionFilter final : public NameEntryFilter {
public:
    SelectionFilter(const map::ObjectTypeSet* selection, const map::TypeNumberMap* translator)
        : selection_(selection), translator_(translator) {}

    int accept(std::uint32_t group, std::uint32_t code, std::uint16_t, std::uint16_t) override {
        if (selection_ == nullptr) return 1;
        const auto kind = static_cast<std::int32_t>(group);
        const auto type = static_cast<std::uint16_t>(code & 0xFFFF);
        // Above the type code a map may store its own subtype number,
        // which the atlas's table renumbers.
        const auto subtype = static_cast<std::uint16_t>(code >> 16);
        if (subtype == 0) return selection_->contains(kind, type) ? 1 : 0;
        std::uint16_t atlasSubtype = subtype;
        if (translator_ != nullptr) atlasSubtype = translator_->translate(subtype);
        if (atlasSubtype == map::TypeNumberMap::kNone) return selection_->contains(kind, type) ? 1 : 0;
        return selection_->containsRange(map::ObjectKey{kind, type, atlasSubtype}) ? 1 : 0;
    }

private:
    const map::ObjectTypeSet* selection_;
    const map::TypeNumberMap* translator_;
};

class GroupCategoryReader final : public map::GroupCategoryIndexReader {
public:
    GroupCategoryReader(const std::vector<map::AtlasIndexEntry>& entries, const map::AtlasGroup& group)
        : ids_(entries, group) {}

    void open(os::StreamSource& source, std::uint32_t offset, std::uint32_t nameIndexOffset) override {
        index_.clear();
        coverage_.reset();
        summaryOpen_ = false;
        // The summary describes the nodes of the name index; without one
        // there is nothing to report.
        if (nameIndexOffset == 0) return;
        index_.open(source, nameIndexOffset, ids_.extraNumber());
        if (offset != 0) {
            summary_.open(source, offset);
            summaryOpen_ = true;
        }
    }

    void setTranslator(const map::TypeNumberMap* translator) override { translator_ = translator; }
    void filter(const map::ObjectTypeSet* selection) override { selection_ = selection; }

    void report(map::GlobalIdSink& sink) override {
        if (!index_.isOpen()) return;
        SelectionFilter wanted(selection_, translator_);
        // Subtrees below an anchor whose types the selection all rejects
        // are skipped whole: their entries are one run of the entry table.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> skipped;
        if (summaryOpen_ && selection_ != nullptr) {
            std::vector<NameAnchor> anchors;
            index_.readAnchors(anchors);
            for (const NameAnchor& a : anchors) {
                if (summary_.nodeHasWanted(a.node, index_.types(), &wanted)) continue;
                NameNode n;
                index_.readNode(a.node, n);
                if (n.entryCount != 0) skipped.emplace_back(n.firstEntry, n.firstEntry + n.entryCount);
            }
            std::sort(skipped.begin(), skipped.end());
        }
        std::vector<std::uint32_t> ids;
        std::vector<NameIndexEntry> slice;
        std::uint32_t at = 0;
        std::size_t next = 0;
        const std::uint32_t end = index_.entryCount();
        while (at < end) {
            while (next < skipped.size() && skipped[next].second <= at) ++next;
            if (next < skipped.size() && skipped[next].first <= at) {
                at = skipped[next].second;
                continue;
            }
            std::uint32_t stop = std::min(end, at + kEntrySlice);
            if (next < skipped.size()) stop = std::min(stop, skipped[next].first);
            slice.clear();
            index_.readEntries(at, stop - at, &wanted, slice);
            for (const NameIndexEntry& e : slice) {
                std::uint32_t id = 0;
                if (ids_.globalId(e, id)) ids.push_back(id);
            }
            at = stop;
        }
        markRuns(ids, sink);
    }

    bool covers(std::uint32_t map) override { return coverage_.covers(index_, ids_, map); }

private:
    GroupMapIds ids_;
    NameSearchIndex index_;
    NodeTypeSummaryReader summary_;
    bool summaryOpen_ = false;
    const map::TypeNumberMap* translator_ = nullptr;
    const map::ObjectTypeSet* selection_ = nullptr;
    Coverage coverage_;
};

}  // namespace

GroupMapIds::GroupMapIds(const std::vector<map::AtlasIndexEntry>& entries, const map::AtlasGroup& group)
    : entries_(entries), group_(group) {}

std::uint32_t GroupMapIds::extraNumber() const {
    return group_.hasMapList ? static_cast<std::uint32_t>(group_.maps.size())
                             : static_cast<std::uint32_t>(entries_.size());
}

bool GroupMapIds::mapOf(std::uint16_t extra, std::uint32_t& map) const {
    if (group_.hasMapList) {
        if (extra >= group_.maps.size()) return false;
        map = group_.maps[extra];
    } else {
        map = extra;
    }
    return map < entries_.size();
}

bool GroupMapIds::globalId(const NameIndexEntry& entry, std::uint32_t& id) const {
    if (entry.group != kObjectEntryGroup) return false;
    std::uint32_t map = 0;
    if (!mapOf(entry.extra, map)) return false;
    const map::AtlasIndexEntry& e = entries_[map];
    if (entry.id >= e.elementCount) return false;
    const std::uint64_t global = std::uint64_t{e.firstElement} + entry.id;
    if (global > std::numeric_limits<std::uint32_t>::max()) return false;
    id = static_cast<std::uint32_t>(global);
    return true;
}

GroupIndexReaderFactory& GroupIndexReaderFactory::instance() {
    static GroupIndexReaderFactory factory;
    return factory;
}

std::unique_ptr<map::GroupNameIndexReader> GroupIndexReaderFactory::makeNameIndexReader(
    const std::vector<map::AtlasIndexEntry>& entries, const map::AtlasGroup& group) {
    return std::make_unique<GroupNameReader>(entries, group);
}

std::unique_ptr<map::GroupCategoryIndexReader> GroupIndexReaderFactory::makeCategoryIndexReader(
    const std::vector<map::AtlasIndexEntry>& entries, const map::AtlasGroup& group) {
    return std::make_unique<GroupCategoryReader>(entries, group);
}

}  // namespace search
