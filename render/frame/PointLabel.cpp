/*
 * Fills the label request for the layout and tests whether a map object matches an online point.
 * The source gathers the online types and its reach once, when it is built, while its test asks
 * for the installed service afresh.
 */
#include "render/frame/PointLabel.h"

#include "render/frame/FrameSeams.h"

namespace render {

PointLabel::PointLabel(std::uint16_t code, const os::String& text, const os::Point& point,
                       const os::String& nameText, std::int32_t nameId, std::uint8_t shift, bool nameAllowed,
                       std::uint8_t pinFlags, bool online, std::uint8_t labelPriority,
                       const PoiLabelSource* source, bool pendingLayout) {
    styleName = text;
    labelText = nameText;
    this->point = point;
    identifier = nameId;
    typeCode = code;
    precision = shift;
    showText = nameAllowed ? 1 : 0;
    moreObjects = pinFlags;
    isOnline = online ? 1 : 0;
    priority = labelPriority;
    extraObject = source;
    pending = pendingLayout ? 1 : 0;
}

PoiLabelSource::PoiLabelSource(const void* record, const os::Point& point) : record_(record) {
    if (const OnlinePoiService* service = OnlinePoiService::installed()) service->addOnlinePoiTypes(types_);
    reach_.setAround(point, kReachMetres);
}

bool PoiLabelSource::operator()(const os::Point& point, const void* object, std::uint16_t code) const {
    // The rectangle and type tests come first, so the service is asked only about near objects of
    // an online type.
    if (!reach_.containsPoint(point)) return false;
    if (!types_.containsRange(map::ObjectKey{0, code, 0xFFFF})) return false;
    // With no service installed at this moment nothing matches.
    const OnlinePoiService* service = OnlinePoiService::installed();
    return service != nullptr && service->matches(record_, object, point, code);
}

}  // namespace render
