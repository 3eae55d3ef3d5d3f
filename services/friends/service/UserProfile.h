// A friends user's profile: 23 numbered slots, each holding one value and a
// present mark.  Field 0 is the nickname and field 3 the avatar URL; the
// profile screens give the others their labels.  Every number of 23 or
// more stands for the one shared empty slot, so callers may pass whatever
// number the server sent.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/text/String.h"

namespace services {

inline constexpr std::uint32_t kProfileFieldCount = 23;
inline constexpr std::uint32_t kNicknameField = 0;
inline constexpr std::uint32_t kAvatarUrlField = 3;
// The fields whose value is not a text: 5 is yes/no (byte value), 8 and 18
// are numbers (int value; 18 is a time in seconds since 1970).
inline constexpr std::uint32_t kYesNoField = 5;
inline constexpr std::uint32_t kNumberField = 8;
inline constexpr std::uint32_t kTimeField = 18;

// The value of a slot; which member counts depends on the field number.
struct ProfileValue {
    os::String text;
    std::uint8_t byteValue = 0;
    std::int32_t intValue = -1;
};

struct ProfileField : ProfileValue {
    std::uint8_t present = 0;  // 1 when the field is set
};

// One entry of a profile change list as the server sends it: the field
// number as it came, the value, and whether the field is set (0 clears it).
struct ProfileChange {
    std::int32_t index = 0;
    ProfileValue value;
    std::uint8_t present = 1;
};

// The empty slot shared by every number outside 0..22.
const ProfileField& defaultProfileField();

class UserProfile {
public:
    // The slot, or the shared default for 23 and above.
    const ProfileField& field(std::uint32_t index) const;
    // 0 above 22.
    std::uint8_t hasField(std::uint32_t index) const { return field(index).present; }
    std::uint8_t byteOf(std::uint32_t index) const { return field(index).byteValue; }
    std::int32_t intOf(std::uint32_t index) const { return field(index).intValue; }

    // The writers leave numbers above 22 alone.
    void setField(std::uint32_t index, const ProfileValue& value);
    void setText(std::uint32_t index, const os::String& text);
    void setByte(std::uint32_t index, std::uint8_t value);
    void setInt(std::uint32_t index, std::int32_t value);
    void clearField(std::uint32_t index);
    // Every slot back to the default.
    void clearAll();

    // Each change sets its field or, when not present, clears it; with
    // replace the profile is cleared first.
    void applyChanges(bool replace, const std::vector<ProfileChange>& changes);

private:
    std::array<ProfileField, kProfileFieldCount> fields_;
};

// Texts, byte values and int values equal.
bool valuesEqual(const ProfileValue& a, const ProfileValue& b);
// Present marks equal, then the values.
bool fieldsEqual(const ProfileField& a, const ProfileField& b);
// Field by field: the present marks first, the values only when both agree.
bool profilesEqual(const UserProfile& a, const UserProfile& b);

}  // namespace services
