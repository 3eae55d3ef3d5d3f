/*
 * Walks the path with an index into the list and a stack of split parts that takes precedence over
 * it. expand() moves the index past a shortcut on splitting it, so next() pops parts first and
 * then resumes in the list. expand() reads the current element at once, so it needs hasCurrent()
 * to hold.
 */
#include "routing/search/PathWalker.h"

#include "map/MapExceptions.h"
#include "routing/search/RoadGraphSource.h"

namespace routing {

namespace {

PathItem itemOf(std::uint32_t key) {
    // Key 7 gives element 3 with along 0; expand() builds 7 from that again.
    return PathItem{static_cast<std::uint8_t>((key & 1) == 0 ? 1 : 0), key / 2};
}

}  // namespace

PathWalker::PathWalker(RoadGraphSource& graph, const std::vector<PathItem>& path)
    : graph_(graph), path_(path) {}

void PathWalker::next() {
    if (!parts_.empty()) {
        parts_.pop_back();
    } else if (index_ < path_.size()) {
        ++index_;
    }
}

const PathItem& PathWalker::expand(std::uint32_t levels) {
    const std::uint32_t elements = graph_.elementCount();
    for (;;) {
        const PathItem item = current();
        if (item.element >= elements) break;
        graph_.element(item.element, read_);
        if ((read_.lengthFlags & GraphElement::kModeOneOnly) == 0) break;
        std::uint32_t first = 0;
        std::uint32_t second = 0;
        if (!graph_.splitShortcut(item.element * 2 + (item.along != 0 ? 0u : 1u), first, second)) break;
        // Each split leaves one part waiting; a graph's shortcuts cannot
        // nest deeper than it has elements, so more means a loop.
        if (parts_.size() > elements) throw map::MapFormatException(u"Shortcut parts do not end");
        if (first / 2 >= elements || second / 2 >= elements)
            throw map::MapFormatException(u"Shortcut part outside the graph");
        if (parts_.empty()) {
            ++index_;
        } else {
            parts_.pop_back();
        }
        // Pushed in reverse, so that current() finds the first part at the back.
        parts_.push_back(itemOf(second));
        parts_.push_back(itemOf(first));
        if (levels == 1) break;
    }
    // The reference may point into parts_, so a later next() or expand() can invalidate it.
    return current();
}

}  // namespace routing
