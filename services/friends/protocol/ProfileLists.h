// Profiles on the friends wire.  A field's number says how its value is
// written: 5 is one byte (only 1 reads as yes), 8 and 18 are four-byte
// numbers, every other field a talk string.  Two list forms exist:
//   plain list:  int32 count, then {u8 field, value}
//   change list: int32 count, then {u8 field, u8 cleared, value unless
//                cleared is 1}; a cleared entry makes the field absent.
// Readers check every count against the bytes left and throw
// PacketParsingException for a body that is too short; writers skip
// numbers above 22 and count only what they write.
#pragma once

#include <cstdint>
#include <vector>

#include "services/friends/service/UserProfile.h"

namespace os {
class DataReader;
class DataWriter;
}  // namespace os

namespace services {

ProfileValue readProfileValue(os::DataReader& reader, std::uint32_t field);
void writeProfileValue(os::DataWriter& writer, std::uint32_t field, const ProfileValue& value);

// Every entry comes back present, with its number as it was sent.
std::vector<ProfileChange> readProfileList(os::DataReader& reader);
// The same list applied to profile (without clearing it first).
void readProfileList(os::DataReader& reader, UserProfile& profile);
std::vector<ProfileChange> readProfileChanges(os::DataReader& reader);

// The present entries of fields 0..22.
void writeProfileList(os::DataWriter& writer, const std::vector<ProfileChange>& entries);
// The present fields, in number order.
void writeProfileList(os::DataWriter& writer, const UserProfile& profile);
// Not present entries are written cleared, without a value.
void writeProfileChanges(os::DataWriter& writer, const std::vector<ProfileChange>& changes);

}  // namespace services
