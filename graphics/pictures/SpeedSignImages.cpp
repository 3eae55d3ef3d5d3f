/*
 * Picks a speed-limit picture in forSpeed by checking the limit in km/h, converting it to the
 * current unit, rounding to a multiple of five and indexing one of two parallel tables. The unit
 * comes from a process-wide pointer that setCurrent replaces and each lookup reads afresh, so a
 * changed unit shows at the next call. Inputs without a sign end at the shared noImage() object.
 */
#include "graphics/pictures/SpeedSignImages.h"

#include <atomic>
#include <cmath>

#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"

namespace graphics {

namespace {

// Holds a borrowed pointer, so a source must stay alive while it is installed. The atomic covers
// the pointer only, not the source's own state.
std::atomic<SpeedUnitSource*> gUnitSource{nullptr};

constexpr std::int32_t kSigns = 32;  // 5, 10, ... 160

// Slot i holds the sign for 5 * (i + 1); forSpeed computes the slot from this order, so both
// tables must keep it without gaps.
const ImageSpec* const kLook0[kSigns] = {
    &img::kReWarn0_5Vgpb,   &img::kReWarn0_10Vgpb,  &img::kReWarn0_15Vgpb,  &img::kReWarn0_20Vgpb,
    &img::kReWarn0_25Vgpb,  &img::kReWarn0_30Vgpb,  &img::kReWarn0_35Vgpb,  &img::kReWarn0_40Vgpb,
    &img::kReWarn0_45Vgpb,  &img::kReWarn0_50Vgpb,  &img::kReWarn0_55Vgpb,  &img::kReWarn0_60Vgpb,
    &img::kReWarn0_65Vgpb,  &img::kReWarn0_70Vgpb,  &img::kReWarn0_75Vgpb,  &img::kReWarn0_80Vgpb,
    &img::kReWarn0_85Vgpb,  &img::kReWarn0_90Vgpb,  &img::kReWarn0_95Vgpb,  &img::kReWarn0_100Vgpb,
    &img::kReWarn0_105Vgpb, &img::kReWarn0_110Vgpb, &img::kReWarn0_115Vgpb, &img::kReWarn0_120Vgpb,
    &img::kReWarn0_125Vgpb, &img::kReWarn0_130Vgpb, &img::kReWarn0_135Vgpb, &img::kReWarn0_140Vgpb,
    &img::kReWarn0_145Vgpb, &img::kReWarn0_150Vgpb, &img::kReWarn0_155Vgpb, &img::kReWarn0_160Vgpb};

const ImageSpec* const kLook1[kSigns] = {
    &img::kReWarn1_5Vgpb,   &img::kReWarn1_10Vgpb,  &img::kReWarn1_15Vgpb,  &img::kReWarn1_20Vgpb,
    &img::kReWarn1_25Vgpb,  &img::kReWarn1_30Vgpb,  &img::kReWarn1_35Vgpb,  &img::kReWarn1_40Vgpb,
    &img::kReWarn1_45Vgpb,  &img::kReWarn1_50Vgpb,  &img::kReWarn1_55Vgpb,  &img::kReWarn1_60Vgpb,
    &img::kReWarn1_65Vgpb,  &img::kReWarn1_70Vgpb,  &img::kReWarn1_75Vgpb,  &img::kReWarn1_80Vgpb,
    &img::kReWarn1_85Vgpb,  &img::kReWarn1_90Vgpb,  &img::kReWarn1_95Vgpb,  &img::kReWarn1_100Vgpb,
    &img::kReWarn1_105Vgpb, &img::kReWarn1_110Vgpb, &img::kReWarn1_115Vgpb, &img::kReWarn1_120Vgpb,
    &img::kReWarn1_125Vgpb, &img::kReWarn1_130Vgpb, &img::kReWarn1_135Vgpb, &img::kReWarn1_140Vgpb,
    &img::kReWarn1_145Vgpb, &img::kReWarn1_150Vgpb, &img::kReWarn1_155Vgpb, &img::kReWarn1_160Vgpb};

// Halves go up: 162.5 gives 165, while 162.4 gives 160.
float roundToFive(float x) { return 5.0f * std::floor(x / 5.0f + 0.5f); }

}  // namespace

SpeedUnitSource::~SpeedUnitSource() = default;

SpeedUnitSource* SpeedUnitSource::current() { return gUnitSource.load(); }

void SpeedUnitSource::setCurrent(SpeedUnitSource* source) { gUnitSource.store(source); }

std::int32_t SpeedUnitSource::currentUnit() {
    // Loaded once, so the null test and the call use the same pointer even if setCurrent runs in
    // between.
    const SpeedUnitSource* source = current();
    return source != nullptr ? source->speedUnit() : 0;
}

const ImageSpec& SpeedSignImages::forSpeed(float speed, std::int32_t variant) {
    // Tested before conversion, so 200 km/h has no sign even though it would be about 124 in
    // miles.
    if (!std::isfinite(speed) || roundToFive(speed) > 160.0f) return ImageSpec::noImage();
    float shown = speed;
    switch (SpeedUnitSource::currentUnit()) {
    case 1:
        shown = speed * 0.5399568f;
        break;
    case 2:
        shown = speed * 0.6213882f;
        break;
    default:
        break;
    }
    const float sign = roundToFive(std::floor(shown + 0.5f));
    // Checked as a float first: a large negative speed must not reach the conversion.
    if (!(sign >= 5.0f && sign <= 160.0f)) return ImageSpec::noImage();
    // The range check above keeps this within 0 to 31; a sign of 60 gives slot 11.
    const auto slot = static_cast<std::int32_t>(sign) / 5 - 1;
    return *(variant == 1 ? kLook1 : kLook0)[slot];
}

}  // namespace graphics
