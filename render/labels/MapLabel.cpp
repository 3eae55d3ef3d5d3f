/*
 * Defines map label construction and the comparisons for icons and label precedence.
 */
#include "render/labels/MapLabel.h"

#include "graphics/raster/core/Painter.h"

namespace render {

MapLabel::MapLabel() = default;
MapLabel::~MapLabel() = default;

bool sameIcon(const LabelIconSpec& a, const LabelIconSpec& b) {
    return a.iconB == b.iconB && a.iconA == b.iconA && a.widthB == b.widthB && a.widthA == b.widthA;
}

// True if the newcomer wins: the lower priority number does, and on a tie only an insisting
// newcomer beats one that does not insist.
bool compareLabels(const MapLabel& existing, const MapLabel& newcomer) {
    if (newcomer.priority != existing.priority) return newcomer.priority < existing.priority;
    return newcomer.insists != 0 && existing.insists == 0;
}

}  // namespace render
