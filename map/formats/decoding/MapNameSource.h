// How TINS data reads texts back from the map that owns it: the map's string
// section turns a text reference into its names.
#pragma once

#include <cstdint>

namespace os {
class LocalizedNames;
class String;
}  // namespace os

namespace map {

class MapNameSource {
public:
    virtual ~MapNameSource() = default;
    // The texts of the reference in every language of the map; false when
    // there are none.
    virtual bool readNames(std::int32_t reference, os::LocalizedNames& out) = 0;
    // The text of the reference in one language (the map's own, else US
    // English, else the main one); the language taken goes to language when
    // it is not null.
    virtual void readName(std::int32_t reference, os::String& out, std::uint16_t* language) = 0;
};

}  // namespace map
