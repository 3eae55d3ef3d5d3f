/*
 * Keeps two process-wide settings that other code installs and drawing reads back: a borrowed
 * pointer to a polyline drawer and a pair of label names.
 */
#include "render/context/DrawingSeams.h"

namespace render {

namespace {

StyledPolylineDrawer* gPolylineDrawer = nullptr;

struct NamePair {
    os::String first;
    os::String second;
};

// Built on the first call, so set() also works from another file's static initialisers.
NamePair& reservedNames() {
    static NamePair names;
    return names;
}

}  // namespace

StyledPolylineDrawer* StyledPolylineDrawer::installed() { return gPolylineDrawer; }
void StyledPolylineDrawer::install(StyledPolylineDrawer* drawer) { gPolylineDrawer = drawer; }

const os::String& ReservedLabelNames::first() { return reservedNames().first; }
const os::String& ReservedLabelNames::second() { return reservedNames().second; }

void ReservedLabelNames::set(const os::String& first, const os::String& second) {
    reservedNames().first = first;
    reservedNames().second = second;
}

// An empty first name switches off both, whatever the second holds.
bool ReservedLabelNames::reserves(const os::String& text) {
    const NamePair& names = reservedNames();
    return !names.first.isEmpty() && (text == names.first || text == names.second);
}

}  // namespace render
