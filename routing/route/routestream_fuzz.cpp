// A stored route comes back from a file: whatever its route ends and
// references hold, reading it must end in a route or the route stream
// error, and the route made of it must be walked, measured, cloned and
// saved without a crash, an endless walk or an unbounded allocation.
//
// The stream is read against a section of its own: twelve elements in a
// row of five points each, 100 m long, and four shortcuts among them (one
// of two others, one of a shortcut and a plain element, one that names
// itself and one that goes against a half).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/collections/Vector.h"
#include "base/streams/MemoryStreams.h"
#include "guidance/route/RoutePoint.h"
#include "routing/route/EngineRoute.h"

namespace {

using routing::RouteElementRecord;
using routing::RouteElementRef;

// A section held in tables, whose answers depend on nothing but the arguments. Ids 0 to 11 are the
// plain elements and 12 to 15 the shortcuts. Nothing changes after the constructor, so one
// instance can serve many inputs.
class RowSection final : public routing::RouteSection {
public:
    static constexpr std::int32_t kPlain = 12;

    RowSection() {
        for (std::int32_t i = 0; i < kPlain; ++i) {
            Element e;
            e.record.id = i;
            e.record.startNode = static_cast<std::uint32_t>(i);
            e.record.endNode = static_cast<std::uint32_t>(i + 1);
            e.record.cost = 100;
            e.record.lengthWord = 100;
            e.record.levelWord = 31u << 26;
            // Elements 0, 3, 6 and 9 are toll roads; the others have road kind 26.
            e.record.classWord = i % 3 == 0 ? RouteElementRecord::kToll : (26u << 16);
            // Element 3 runs from x 3000 to 4000 at y 50. Neighbours meet in x but lie 50 apart in
            // y.
            for (std::int32_t k = 0; k < 5; ++k) e.shape.push_back({i * 1000 + k * 250, (i % 2) * 50, 0});
            elements_.push_back(e);
        }
        // The order of these calls sets the ids: 12 is 0 then 1, 13 is 12 then 2, 14 is itself
        // twice, 15 is 5 then 4 backwards. Unpacking 14 never reaches a plain element, so whoever
        // unpacks it needs a limit of their own.
        shortcut({1, 0}, {1, 1}, 200);
        shortcut({1, kPlain}, {1, 2}, 300);
        shortcut({1, kPlain + 2}, {1, kPlain + 2}, 400);
        // Element 5 ends at node 6 but 4 travelled backwards starts at node 5, so the halves do
        // not meet.
        shortcut({1, 5}, {0, 4}, 200);
    }

    std::uint32_t elementCount() override { return static_cast<std::uint32_t>(elements_.size()); }
    bool readElement(std::int32_t id, RouteElementRecord& out) override {
        if (id < 0 || static_cast<std::size_t>(id) >= elements_.size()) return false;
        out = elements_[static_cast<std::size_t>(id)].record;
        return true;
    }
    void readShape(const RouteElementRecord& element, std::vector<os::Point3>& out) override {
        out = elements_[static_cast<std::size_t>(element.id)].shape;
    }
    void readLabel(const RouteElementRecord&, routing::RouteLabel& out) override {
        out = routing::RouteLabel();
    }
    bool splitShortcut(const RouteElementRef& shortcut, RouteElementRef& first,
                       RouteElementRef& second) override {
        if (shortcut.id < kPlain || static_cast<std::size_t>(shortcut.id) >= elements_.size()) return false;
        const Element& e = elements_[static_cast<std::size_t>(shortcut.id)];
        // Against its direction a shortcut swaps its halves and turns each: 13 backwards gives 2
        // backwards, then 12 backwards. The shortcut is read again after first is written, so the
        // two must be separate objects.
        first = shortcut.forward != 0
                    ? e.first
                    : RouteElementRef{static_cast<std::uint8_t>(1 - e.second.forward), e.second.id};
        second = shortcut.forward != 0
                     ? e.second
                     : RouteElementRef{static_cast<std::uint8_t>(1 - e.first.forward), e.first.id};
        return true;
    }
    os::Rect bounds() override { return os::Rect(0, 0, 20000, 100); }
    std::uint8_t profileMask() override { return 1; }
    void attributes(std::uint32_t, std::uint32_t list, std::vector<routing::RouteAttribute>& out) override {
        out.clear();
        // List 1 is the one the shortcuts name; plain elements name list 0 and get nothing. The
        // entries carry condition 0, which conditionHolds() accepts.
        if (list == 1) out = {{9, 7, 1, 0}, {6, 2, 1, 0}, {10, 0, 1, 0}};
    }
    bool conditionHolds(std::uint32_t condition) override { return condition == 0; }
    bool transitionAttributes(const RouteElementRef&, const RouteElementRef& to,
                              routing::ElementAttributeList& out) override {
        out.assign(1, {});
        out[0].push_back({0, routing::ElementAttributes::kTransitionTextKey, os::String(u"T")});
        // Decided by the target's id alone, so a walk along the row meets both answers in turn.
        return to.id % 2 == 0;
    }
    // Gives 0, 20, 40, 60 or 80. The elements here have speed class and group 0, so a speed of 0
    // is a case the route must cope with.
    std::int32_t speed(std::uint32_t index) override { return static_cast<std::int32_t>(index % 5) * 20; }
    std::uint32_t plainCost(std::uint32_t length) override { return length; }

private:
    struct Element {
        RouteElementRecord record;
        std::vector<os::Point3> shape;
        RouteElementRef first;
        RouteElementRef second;
    };

    void shortcut(RouteElementRef first, RouteElementRef second, std::uint32_t length) {
        Element e;
        // Taken before the element is added, so it equals the index the element will get.
        e.record.id = static_cast<std::int32_t>(elements_.size());
        e.record.startNode = static_cast<std::uint32_t>(first.id);
        e.record.endNode = static_cast<std::uint32_t>(second.id + 1);
        e.record.cost = length * 2;
        e.record.lengthWord = length | RouteElementRecord::kShortcut | RouteElementRecord::kTimedAttributes;
        e.record.attributeWord = 1u << 8;
        // Bits 10 and 11 stand for feature codes 0 and 1, so featureBits(0) matches and the other
        // kinds do not.
        e.record.featureSummary = 0xC00;
        e.shape = elements_[static_cast<std::size_t>(first.id)].shape;
        e.first = first;
        e.second = second;
        elements_.push_back(e);
    }

    std::vector<Element> elements_;
};

// The results are thrown away: what counts is that each call returns.
void drive(routing::EngineRoute& route) {
    route.features(0xF);
    route.jamTime(nullptr);
    route.bounds();
    route.hasPassedPoints();
    os::Vector<guidance::JamRun> runs;
    route.jamRuns(150, runs, nullptr);
    os::CBufferOutputStream saved(64);
    route.save(saved);
    std::uint32_t passed = 0;
    guidance::RoutePoint point;
    // Nothing but advance() ends this loop, so a walk that does not finish shows as a hang.
    for (int step = 0; route.advance(3, passed, &point); ++step) {
        route.coversElement(point.elementId);
        if (step == 2) {
            // Cloned in mid-walk, so the copy is taken from a route that has already moved.
            std::unique_ptr<guidance::Route> copy = route.clone();
            if (copy != nullptr) copy->advance(1000000, passed, nullptr);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built at the first input and kept for the later ones; adopt() takes over the new object's
    // reference.
    static os::RefPtr<routing::RouteSection> section =
        os::RefPtr<routing::RouteSection>::adopt(new RowSection);
    if (size > 0x10000) return 0;
    os::CMemoryInputStream in(data, static_cast<std::uint32_t>(size));
    try {
        // The route stream error is the one accepted refusal. Another exception would leave the
        // function and end the run.
        const routing::RouteStream stream = routing::readRouteStream(in, *section);
        // The last argument follows the input's length, so inputs of even and odd size try both of
        // its values.
        std::unique_ptr<routing::EngineRoute> route =
            routing::EngineRoute::create(section, stream.ends, stream.path, 0, nullptr, size % 2 == 0);
        if (route != nullptr) drive(*route);
    } catch (const routing::RouteStreamException&) {
    }
    return 0;
}
