// Recording doubles for the walks over group sections: a visitor that keeps
// every call, a render context in label mode that keeps the labels handed
// to it, and a name table with fixed texts.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/text/String.h"
#include "map/formats/MapObjectSink.h"
#include "map/formats/decoding/MapNameSource.h"
#include "map/testing/PlainRenderContext.h"

namespace map::testing {

// The length is passed along, so a zero character inside the text does not cut the copy short.
inline std::u16string text16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// Points and indices are copied out of the caller's buffers, so the records stay valid after the
// walk reuses or frees them. Lines and meshes go to separate lists, each in call order.
class RecordingVisitor : public MapObjectVisitor {
public:
    struct Line {
        std::uint16_t type;
        std::uint8_t zRow;
        bool oneWay;
        std::vector<os::Point> points;
        std::uint32_t meshKey;
    };
    struct Mesh {
        std::uint16_t type;
        std::vector<os::Point> points;
        os::Rect box;
        std::vector<std::uint16_t> indices;
    };

    void addLine(std::uint16_t type, std::uint8_t zRow, bool oneWay, const os::Point* points,
                 std::uint32_t count, std::uint32_t meshKey) override {
        lines.push_back({type, zRow, oneWay, {points, points + count}, meshKey});
    }
    // The question is noted before it is answered, so asked also holds the refused kinds, and a
    // kind asked about twice appears twice.
    bool accepts(std::uint8_t kind) override {
        asked.push_back(kind);
        return accepted.count(kind) != 0;
    }
    void addMesh(std::uint16_t type, const os::Point* points, std::uint32_t count, const os::Rect& box,
                 const TriangleRecord& triangles) override {
        // triangles.count is taken as the number of index values to copy, not as a number of index
        // triples.
        meshes.push_back(
            {type, {points, points + count}, box, {triangles.indices, triangles.indices + triangles.count}});
    }

    // A test replaces this set to steer the walk; an empty set refuses every kind.
    std::set<std::uint8_t> accepted{160, 162, 164};
    std::vector<std::uint8_t> asked;
    std::vector<Line> lines;
    std::vector<Mesh> meshes;
};

// Visible: what overlaps the view's rectangle (points inside it).  Types
// listed in hiddenTypes (type, z-row) are not drawn.
class LabelRecordingContext : public PlainRenderContext {
public:
    // Which fields are filled depends on the kind: Line has points and key, Area has points and a
    // key of 0, Point has the anchor, no points and a key of 0.
    struct Label {
        enum Kind { Point, Line, Area } kind;
        std::uint16_t type;
        std::u16string text;
        os::Point3 anchor;
        std::vector<os::Point> points;
        std::uint32_t key;
    };

    std::int32_t stage() const override { return pass; }
    bool labelMode() const override { return inLabelMode; }
    bool isPointVisible(const os::Point& p) const override { return view.visible.containsPoint(p); }
    bool isTypeHidden(std::uint16_t type, std::uint8_t zRow) const override {
        // Both halves of the pair must match: with {5, 2} listed, type 5 is hidden in z-row 2 and
        // still drawn in z-row 3.
        return hiddenTypes.count({type, zRow}) != 0;
    }
    // The z-row and the unnamed number are dropped, so a test cannot check them through labels.
    void queueLineLabel(std::uint16_t type, std::uint8_t, const os::String& text, std::int32_t,
                        const os::Point* points, std::uint32_t count, std::uint32_t key) override {
        labels.push_back({Label::Line, type, text16(text), {}, {points, points + count}, key});
    }
    void queueAreaLabelAt(const os::Point3& anchor, const os::String& text, std::uint16_t type) override {
        labels.push_back({Label::Point, type, text16(text), anchor, {}, 0});
    }
    void addAreaLabel(std::uint16_t type, const os::String& text, std::int32_t, const os::Point* points,
                      std::uint32_t count) override {
        labels.push_back({Label::Area, type, text16(text), {}, {points, points + count}, 0});
    }

    // The frame's drawing pass (1 lines, 2 areas).
    std::int32_t pass = 1;
    // This and pass are answers for the walk to act on; the recording methods do not look at them,
    // so a label queued in the wrong pass still shows up in labels.
    bool inLabelMode = true;
    std::set<std::pair<std::uint16_t, std::uint8_t>> hiddenTypes;
    // All three label calls append here, which keeps their order across the kinds.
    std::vector<Label> labels;
};

// Reference r reads as its listed text, or nothing.
class FixedNames : public MapNameSource {
public:
    bool readNames(std::int32_t, os::LocalizedNames&) override { return false; }
    // out is overwritten in either case, so a text left from an earlier read does not survive an
    // unlisted reference. The language argument is left unwritten.
    void readName(std::int32_t reference, os::String& out, std::uint16_t*) override {
        const auto it = texts.find(reference);
        out = it == texts.end() ? os::String() : os::String(it->second.c_str());
    }

    std::map<std::int32_t, std::u16string> texts;
};

}  // namespace map::testing
