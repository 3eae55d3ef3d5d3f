// A recording render context that also answers what point drawing asks:
// a fixed view (projection, levels, the map length of a pixel), the view's
// type selections, a skin whose styles, fonts and icons the test chooses,
// and a label layout that records or only counts the labels it gets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map/formats/MapRenderContextSeam.h"
#include "map/testing/TestMap.h"

namespace map::testing {

class PointDrawingContext : public RecordingRenderContext {
public:
    bool drawing = true;
    std::int32_t projectionKind = 2;
    std::int32_t scale = 3;
    std::int32_t levelScale = 3;
    std::int32_t spacing = 0;
    // mapLengthToPixels(l) = l * pixels / mapUnits, truncated.
    std::int64_t pixels = 1;
    std::int64_t mapUnits = 1;
    ObjectTypeSet* mainSelection = nullptr;
    ObjectTypeSet* secondSelection = nullptr;
    // Style names (category texts) the skin has no style for, whose font is
    // unusable, and which have an icon.
    std::vector<std::u16string> unstyled;
    std::vector<std::u16string> fontless;
    std::vector<std::u16string> withIcon;
    // Off: labels are only counted (nothing allocated per label).
    bool recordLabels = true;
    std::vector<PointLabelRequest> labels;
    std::uint32_t labelCount = 0;

    bool isDrawing() const override { return drawing; }
    os::Rect clipRect() const override { return view.visible; }
    bool isPointVisible(const os::Point& p) const override { return view.visible.containsPoint(p); }
    std::int32_t projection() const override { return projectionKind; }
    std::int32_t scaleLevel() const override { return scale; }
    std::int32_t currentLevelScale() const override { return levelScale; }
    std::int32_t mapLengthToPixels(std::int32_t length) const override {
        return static_cast<std::int32_t>(length * pixels / mapUnits);
    }
    ObjectTypeSet* typeSelections(ObjectTypeSet*& second) override {
        second = secondSelection;
        return mainSelection;
    }
    const PointStyle* pointStyle(std::uint16_t, const os::String& name) override {
        // The map never looks into a style: any address stands for one.
        static const char style = 0;
        return listed(unstyled, name) ? nullptr : reinterpret_cast<const PointStyle*>(&style);
    }
    // The style is the one last looked up.
    bool fontUsable(const PointStyle&) override { return !contains(fontless, lastName_); }
    bool hasPointIcon(std::uint16_t, const os::String& name, std::uint8_t alpha) override {
        return alpha == 255 && listed(withIcon, name);
    }
    std::int32_t pointSpacing() override { return spacing; }
    void addPointLabel(const PointLabelRequest& request) override {
        ++labelCount;
        if (recordLabels) labels.push_back(request);
    }

private:
    bool listed(const std::vector<std::u16string>& names, const os::String& name) {
        lastName_ = name.isEmpty() ? std::u16string() : std::u16string(name.c_str(), name.length());
        return contains(names, lastName_);
    }
    static bool contains(const std::vector<std::u16string>& names, const std::u16string& name) {
        for (const auto& n : names)
            if (n == name) return true;
        return false;
    }
    std::u16string lastName_;
};

}  // namespace map::testing
