/*
 * Maps a road event type number to its translated names, its map picture and its button in the
 * dialogs. Every lookup first brings the number into range, so a type received from elsewhere
 * can't index past a table. The functions keep no state; the dialog picture also depends on the
 * skin's image block, and is an empty spec when the block can't supply it.
 */
#include "screens/traffic/RoadEventTypes.h"

#include <algorithm>

#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"

namespace screens {

namespace img = graphics::img;

namespace {

struct TypeNames {
    const char16_t* name;
    const char16_t* shortName;
};

// Index 0 the invalid type, then types 1 to 4.
constexpr TypeNames kTypeNames[] = {
    {u"<invalid>", u"<invalid>"}, {u"Road accident", u"Accident"}, {u"SPEEDCAM", u"SPEEDCAM"},
    {u"Roadworks", u"Works"},     {u"Other warnings", u"Other"},
};

// The test for 0 and below comes first because min() alone would let -3 through as an index. Type
// 17 becomes min(17, 4) = 4, the last entry.
const TypeNames& namesOf(std::int32_t type) {
    if (type <= 0) return kTypeNames[0];
    return kTypeNames[std::min(type, RoadEventType::kOther)];
}

// The index is the type itself. If kLast grows without a new picture here, the extra entries are
// null and roadEventIcon() would dereference them.
const graphics::ImageSpec* const kIcons[RoadEventType::kLast + 1] = {
    &img::kEvent0Vgpb,  &img::kEvent1Vgpb,  &img::kEvent2Vgpb,  &img::kEvent3Vgpb,  &img::kEvent4Vgpb,
    &img::kEvent5Vgpb,  &img::kEvent6Vgpb,  &img::kEvent7Vgpb,  &img::kEvent8Vgpb,  &img::kEvent9Vgpb,
    &img::kEvent10Vgpb, &img::kEvent11Vgpb, &img::kEvent12Vgpb, &img::kEvent13Vgpb, &img::kEvent14Vgpb,
    &img::kEvent15Vgpb, &img::kEvent16Vgpb, &img::kEvent17Vgpb, &img::kEvent18Vgpb, &img::kEvent19Vgpb,
    &img::kEvent20Vgpb, &img::kEvent21Vgpb, &img::kEvent22Vgpb, &img::kEvent23Vgpb, &img::kEvent24Vgpb,
    &img::kEvent25Vgpb,
};

}  // namespace

os::String roadEventTypeName(std::int32_t type) { return os::tr(namesOf(type).name); }

os::String roadEventTypeShortName(std::int32_t type) { return os::tr(namesOf(type).shortName); }

const graphics::ImageSpec& roadEventIcon(std::int32_t type) {
    if (type < 1 || type > RoadEventType::kLast) return *kIcons[0];
    return *kIcons[type];
}

std::int32_t roadEventTypeButton(std::int32_t type) {
    return std::clamp(type, 1, RoadEventType::kSelectable) - 1;
}

graphics::ImageSpec roadEventTypeImage(std::int32_t button) {
    const std::int32_t first = graphics::skinImageBlockFirst(graphics::SkinImageBlock::PmEvent);
    // Buttons count from 0 but the pictures used start at 1: button 2 gives number 3, so image
    // first + 3. Button 3 needs number 4, hence a block of at least five images.
    const std::int32_t number = std::clamp(button, 0, RoadEventType::kSelectable - 1) + 1;
    if (first < 0 || number >= graphics::skinImageBlockSize(graphics::SkinImageBlock::PmEvent))
        return graphics::ImageSpec();
    return graphics::ImageSpec(nullptr, first + number, 0, 0, 0, 1, nullptr);
}

bool roadEventHasLanes(std::int32_t type) {
    return type == RoadEventType::kAccident || type == RoadEventType::kRoadworks;
}

}  // namespace screens
