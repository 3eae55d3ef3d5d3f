// A walk over a list of directed elements that can stand a shortcut in for
// its parts: the current element is replaced by the two it stands for, one
// level at a time or down to a plain element, and the walk goes on with
// the first part.
#pragma once

#include <cstdint>
#include <vector>

#include "routing/search/BidirectionalSearch.h"

namespace routing {

class RoadGraphSource;

class PathWalker {
public:
    // Neither is owned; both outlive the walker.
    PathWalker(RoadGraphSource& graph, const std::vector<PathItem>& path);

    bool hasCurrent() const { return !parts_.empty() || index_ < path_.size(); }
    // Only while hasCurrent().
    const PathItem& current() const { return parts_.empty() ? path_[index_] : parts_.back(); }
    void next();
    // levels 0: down to a plain element; 1: one level.  A current element
    // that is no shortcut stays.  Throws map::MapFormatException when a
    // shortcut's parts keep splitting beyond what the graph can hold or lie
    // outside it.
    const PathItem& expand(std::uint32_t levels);

private:
    RoadGraphSource& graph_;
    const std::vector<PathItem>& path_;
    std::size_t index_ = 0;
    // The parts still to walk, the current one last.
    std::vector<PathItem> parts_;
    GraphElement read_;
};

}  // namespace routing
