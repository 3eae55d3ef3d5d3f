/*
 * Looks up a warning type's name and setting in one table indexed by the type number, and copies
 * the settings into the flags of the shared WarnTypeFilter. The settings hold the stored choice,
 * while the filter holds a copy that does not follow them by itself, so a setting changed
 * elsewhere takes effect there after loadEnabledFlags. Functions that announce a change finish
 * writing the flags before they dispatch, so a handler that reads the filter finds the new values.
 */
#include "warnings/types/SpeedcamTypes.h"

#include "app/route/Vehicles.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "settings/Settings.h"
#include "warnings/database/SpeedcamRecords.h"
#include "warnings/database/WarnRecord.h"
#include "warnings/engine/WarningSource.h"

namespace warnings {

namespace {

// Part of the lookup key in the translation catalogue, together with the name; a changed letter in
// either one misses the translated entry.
constexpr const char16_t* kNameContext = u"Warning type description";

// One row per type 0 to 42: the name shown and the setting that switches
// the type.  The setting keys keep the spellings stored in users' files.
struct TypeRow {
    const char16_t* name;
    // A pointer to member names the field without an object, which lets the table be constexpr;
    // setting() binds it to the live Settings.
    os::BoolSetting settings::Settings::*setting;
};

using S = settings::Settings;

// The row's position is the type number: "Speed" is 0, "Jams" is 42. Inserting or moving a row
// shifts the types behind it. A surplus row does not compile, but a missing one does, leaving a
// last row with null pointers.
constexpr TypeRow kTypeRows[SpeedcamTypes::kTypeCount] = {
    {u"Speed", &S::SpeedCamEnabled_StaticCamera},
    {u"Average speed", &S::SpeedCamEnabled_SpeedCamera},
    {u"Public transport lane", &S::SpeedCamEnabled_LaneForPublicTransport},
    {u"Taxi lane", &S::SpeedCamEnabled_wtLaneForTaxi},
    {u"Bicycle lane", &S::SpeedCamEnabled_wtLaneForBicycle},
    {u"Traffic on the roadside", &S::SpeedCamEnabled_wtTrafficOnTheRoadside},
    {u"Stop lines", &S::SpeedCamEnabled_wtStopLines},
    {u"Solid marking line", &S::SpeedCamEnabled_wtSolidMarkingLine},
    {u"Red light", &S::SpeedCamEnabled_wtRedLight},
    {u"Free intersection", &S::SpeedCamEnabled_wtFreeIntersection},
    {u"Seat belts", &S::SpeedCamEnabled_wtSeatBelts},
    {u"No stopping/waiting zone", &S::SpeedCamEnabled_wtParkingRules},
    {u"Use of headlights", &S::SpeedCamEnabled_wtUseOfHeadlights},
    {u"No mobile phone", &S::SpeedCamEnabled_wtNoMobilePhone},
    {u"No trucks", &S::SpeedCamEnabled_wtNoTrucks},
    {u"Endangering a pedesterian", &S::SpeedCam_wtPedesterianCamera},
    {u"Insurance/Safety inspection", &S::SpeedCam_wtSafetyInspection},
    {u"Truck lane restrictions", &S::SpeedCam_wtTruckLaneRestriction},
    {u"Mobile camera", &S::SpeedCamEnabled_wtMobileCamera},
    {u"Unregulated railway crossing", &S::SpeedCamEnabled_wtUnregulatedRailwayCrossing},
    {u"Pedestrian crossing", &S::SpeedCamEnabled_Crosswalk},
    {u"Dangerous crossroads", &S::SpeedCamEnabled_DangerousCross},
    {u"Dangerous turn", &S::SpeedCamEnabled_DangerousCorner},
    {u"Attention children", &S::SpeedCamEnabled_wtAttentionChildren},
    {u"Restricted area", &S::SpeedCamEnabled_wtRestrictedArea},
    {u"Speed bump", &S::SpeedCamEnabled_SpeedBump},
    {u"Attention change of speed", &S::SpeedCamEnabled_wtAttantionChangeOfSpeed},
    {u"No motor vehicles", &S::SpeedCam_wtNoMotorVehicles},
    {u"No right turn", &S::SpeedCam_wtNoRightTurn},
    {u"No left turn", &S::SpeedCam_wtNoLeftTurn},
    {u"No U-turn", &S::SpeedCam_wtNoUTurn},
    {u"No overtaking", &S::SpeedCam_wtNoOvertaking},
    {u"No overtaking by trucks", &S::SpeedCam_wtNoOvertakingTrucks},
    {u"Fake camera", &S::SpeedCam_wtFakeCamera},
    {u"Transport inspection", &S::SpeedCamEnabled_wtTransportInspection},
    {u"Weight control", &S::SpeedCamEnabled_wtWeightControl},
    {u"Police station", &S::SpeedCamEnabled_wtPoliceStation},
    {u"Customs control", &S::SpeedCamEnabled_wtCustomsControl},
    {u"Eco class control", &S::SpeedCamEnabled_wtEcoClassControl},
    {u"Restricted for trucks", &S::SpeedCamEnabled_wtRestrictedForTrucks},
    {u"Fee station", &S::SpeedCamEnabled_wtFeeStation},
    {u"E-toll/transponder", &S::SpeedCam_wtTransponder},
    {u"Jams", &S::SpeedCamEnabled_wtJams},
};

bool isListedType(std::int32_t type) { return type >= 0 && type < SpeedcamTypes::kTypeCount; }

}  // namespace

os::String SpeedcamTypes::displayName(std::int32_t type) {
    if (!isListedType(type)) return os::String();
    return os::tr(kTypeRows[type].name, kNameContext);
}

os::BoolSetting* SpeedcamTypes::setting(std::int32_t type) {
    if (!isListedType(type)) return nullptr;
    // Points into the Settings singleton, so set() through it changes the live value and the
    // caller must not delete it.
    return &(settings::Settings::instance().*kTypeRows[type].setting);
}

graphics::ImageSpec SpeedcamTypes::listIcon(std::int32_t type) {
    graphics::ImageSpec image;
    const std::int32_t first = graphics::skinImageBlockFirst(graphics::SkinImageBlock::PmWarn);
    // The bound is the size of the picture group, not kTypeCount, so a number such as 43 can have
    // a picture although it has no name or setting. A negative first or a type outside the group
    // gives the default, empty image.
    if (first < 0 || type < 0 || type >= graphics::skinImageBlockSize(graphics::SkinImageBlock::PmWarn))
        return image;
    image.initNamedById(first + type, 0, 1, nullptr);
    return image;
}

void SpeedcamTypes::loadEnabledFlags() {
    WarnTypeFilter& filter = WarnTypeFilter::instance();
    // setting() cannot be null here because the loop stays within 0 to 42. Flags of higher numbers
    // are left as they were.
    for (std::int32_t type = 0; type < kTypeCount; ++type) filter.setEnabled(type, setting(type)->get());
}

void SpeedcamTypes::onMapsOpened(SpeedcamRecords& files) {
    // The flags come first, so anything the update check sets off already meets the user's
    // choices.
    loadEnabledFlags();
    files.checkUpdates();
}

void SpeedcamTypes::applyVehicleDefaults(WarningSource& module) {
    WarnTypeFilter& filter = WarnTypeFilter::instance();
    const std::int32_t vehicleClass =
        app::routingClassOfVehicle(settings::Settings::instance().RoutingVehicle.get());
    // The last managed type is the unknown code (46), which has no setting.
    const std::vector<std::int32_t>& managed = filter.listedTypes();
    // Writing i + 1 on the left also copes with an empty list, where size() - 1 would wrap round
    // to a huge number.
    for (std::size_t i = 0; i + 1 < managed.size(); ++i) {
        const std::int32_t type = managed[i];
        const bool on = !WarnTypeFilter::offForVehicleClass(type, vehicleClass);
        // Setting and flag are written together, so no reload is needed afterwards. The user's
        // earlier choice for the type is lost.
        if (os::BoolSetting* s = setting(type)) s->set(on);
        filter.setEnabled(type, on);
    }
    // Sent once after the loop, so no handler sees a half-switched set of types.
    WarningsSourceChangedEvent changed;
    changed.kind = module.kind();
    module.events().dispatch(changed);
    WarningTypesChangedEvent reread;
    module.events().dispatch(reread);
}

void SpeedcamTypes::reloadEnabledFlags(WarningSource& module) {
    loadEnabledFlags();
    WarningTypesChangedEvent reread;
    module.events().dispatch(reread);
}

}  // namespace warnings
