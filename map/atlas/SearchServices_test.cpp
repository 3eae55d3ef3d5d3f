#include "map/atlas/SearchServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace map {

namespace {

UserPoiCategory entry(std::int32_t baseRow, std::uint16_t value, const char16_t* name) {
    UserPoiCategory c;
    c.baseRow = baseRow;
    c.value = value;
    c.name = os::String(name);
    return c;
}

// By base row taken unsigned, then value, then name in UTF-16 units (capitals
// before small letters, a prefix first); the sub-type and the skin values
// play no part.
TEST(UserPoiCategory, OrderedByBaseRowThenValueThenName) {
    const UserPoiCategory ascending[] = {
        entry(12, 0, u"All"),        entry(12, 1, u"Booking"), entry(12, 65535, u"Ab"),
        entry(12, 65535, u"Abc"),    entry(12, 65535, u"Zoo"), entry(12, 65535, u"apple"),
        entry(12, 65535, u"\u00c4"), entry(40, 0, u"All"),     entry(-1, 0, u"All"),
    };
    for (std::size_t i = 0; i < std::size(ascending); ++i)
        for (std::size_t j = 0; j < std::size(ascending); ++j)
            EXPECT_EQ(ascending[i] < ascending[j], i < j) << i << " < " << j;

    UserPoiCategory a = entry(12, 65535, u"Hotels"), b = a;
    b.subtype = 7;
    b.skinValue1 = 3;
    b.skinValue2 = 9;
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
}

}  // namespace

}  // namespace map
