/*
 * Stores profile values in numbered slots and compares whole profiles. The writers and
 * applyChanges go through setField and clearField, which check the range, and reads outside it
 * land on one shared empty slot.
 */
#include "services/friends/service/UserProfile.h"

namespace services {

const ProfileField& defaultProfileField() {
    // Static, so the returned reference stays valid for the life of the program.
    static const ProfileField kDefault;
    return kDefault;
}

const ProfileField& UserProfile::field(std::uint32_t index) const {
    return index < kProfileFieldCount ? fields_[index] : defaultProfileField();
}

void UserProfile::setField(std::uint32_t index, const ProfileValue& value) {
    if (index >= kProfileFieldCount) return;
    ProfileField& slot = fields_[index];
    // Assigns only the value part of the slot; the present mark is set separately on the next
    // line.
    static_cast<ProfileValue&>(slot) = value;
    slot.present = 1;
}

void UserProfile::setText(std::uint32_t index, const os::String& text) {
    // The members not in use get their default values, because valuesEqual compares all three
    // whatever the field number.
    setField(index, ProfileValue{text, 0, -1});
}

void UserProfile::setByte(std::uint32_t index, std::uint8_t value) {
    setField(index, ProfileValue{os::String(), value, -1});
}

void UserProfile::setInt(std::uint32_t index, std::int32_t value) {
    setField(index, ProfileValue{os::String(), 0, value});
}

void UserProfile::clearField(std::uint32_t index) {
    if (index >= kProfileFieldCount) return;
    // Resets the value as well as the mark, so a cleared field equals one that was never set.
    fields_[index] = ProfileField();
}

void UserProfile::clearAll() {
    for (ProfileField& slot : fields_) slot = ProfileField();
}

void UserProfile::applyChanges(bool replace, const std::vector<ProfileChange>& changes) {
    if (replace) clearAll();
    for (const ProfileChange& change : changes) {
        // A negative number is as foreign as one above 22.
        const auto index = static_cast<std::uint32_t>(change.index);
        if (change.present != 0)
            setField(index, change.value);
        else
            clearField(index);
    }
}

bool valuesEqual(const ProfileValue& a, const ProfileValue& b) {
    return a.text == b.text && a.byteValue == b.byteValue && a.intValue == b.intValue;
}

bool fieldsEqual(const ProfileField& a, const ProfileField& b) {
    return a.present == b.present && valuesEqual(a, b);
}

bool profilesEqual(const UserProfile& a, const UserProfile& b) {
    for (std::uint32_t i = 0; i < kProfileFieldCount; ++i)
        if (!fieldsEqual(a.field(i), b.field(i))) return false;
    return true;
}

}  // namespace services
