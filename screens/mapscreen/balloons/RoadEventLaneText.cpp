/*
 * Turns the lane bits of a road event into one translated sentence by testing them against a fixed
 * table.
 */
#include "screens/mapscreen/balloons/RoadEventLaneText.h"

#include "base/text/Translate.h"
#include "screens/mapscreen/balloons/BalloonServices.h"

namespace screens {

os::String roadEventLaneText(const RoadEventSummary& event) {
    const std::uint8_t lanes = event.lanes;
    if (lanes == 0) return os::String();
    struct Lane {
        std::uint8_t bit;
        const char16_t* text;
    };
    static constexpr Lane kLanes[] = {{1, u"Right lane"}, {2, u"Middle lane"}, {4, u"Left lane"}};
    os::String out;
    for (const Lane& lane : kLanes) {
        // Lanes 5 is 1 + 4, so the middle lane is skipped and the untranslated result is "Right
        // lane, Left lane.".
        if ((lanes & lane.bit) == 0) continue;
        if (!out.isEmpty()) out.appendChars(u", ");
        out.append(os::tr(lane.text));
    }
    out.appendChars(u".");
    return out;
}

}  // namespace screens
