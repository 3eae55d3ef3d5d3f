/*
 * Checks who owns the contacts and point lists that an ObjectInfoExtras is given, and what it
 * hands back. Readers go through the ObjectHandle interface, whose own answers are null pointers.
 * The ownership tests pass in lists that raise a counter from their destructor, so a leak shows as
 * 0 and a double destruction as 2.
 */
#include "map/formats/objects/ObjectInfoExtras.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "base/testing/Printers.h"
#include "map/formats/objects/PoiContactKeys.h"

namespace map {
namespace {

// Counts its destruction, so the tests see what the extras free and how often.
class CountedPoints : public ObjectPoints {
public:
    explicit CountedPoints(int& destroyed) : destroyed_(destroyed) {}
    ~CountedPoints() override { ++destroyed_; }

private:
    // A reference to the test's own counter, which therefore has to outlive the list. The tests
    // declare it outside the block that holds the extras.
    int& destroyed_;
};

class NoExtension : public ObjectHandle {};

TEST(ObjectInfoExtras, FreshExtrasHoldNothingAndAnExtensionAnswersNothing) {
    const NoExtension bare;
    EXPECT_EQ(bare.contacts(), nullptr);
    EXPECT_EQ(bare.pointData(), nullptr);

    // Destroying it must free nothing (the sanitizer build catches a bad free).
    auto extras = std::make_unique<ObjectInfoExtras>();
    EXPECT_EQ(extras->contacts(), nullptr);
    EXPECT_EQ(extras->pointData(), nullptr);
    EXPECT_EQ(extras->namesAndPoints(), nullptr);
    extras.reset();
}

TEST(ObjectInfoExtras, HandsOutWhatItWasGivenThroughTheExtension) {
    ObjectInfoExtras extras;
    auto contacts = std::make_unique<os::StringMap>();
    contacts->set(PoiContactKeys::get(0), u"+49 30 1234");
    contacts->set(PoiContactKeys::get(4), u"info@example.org");
    extras.setContacts(std::move(contacts));
    extras.setPointData(std::make_unique<ObjectPointList>(std::vector<os::Point>{{1, 2}, {3, 4}},
                                                          std::vector<std::uint16_t>{2}));
    extras.setNamesAndPoints(
        std::make_unique<ObjectPointList>(std::vector<os::Point>{{5, 6}}, std::vector<os::String>{u"Gate"}));

    // contacts() and pointData() are read through the base class, which proves that the extras
    // override them. namesAndPoints() is asked of the extras themselves.
    const ObjectHandle& extension = extras;
    ASSERT_NE(extension.contacts(), nullptr);
    os::String text;
    EXPECT_TRUE(extension.contacts()->get(u"PHONE_ID", text));
    EXPECT_EQ(text, u"+49 30 1234");
    EXPECT_TRUE(extension.contacts()->get(u"EMAIL_ID", text));
    // Indexes 0 and 4 were filled above; the fax key is index 2 and was not, so the lookup has to
    // fail.
    EXPECT_FALSE(extension.contacts()->get(u"FAX_ID", text));

    ASSERT_NE(extension.pointData(), nullptr);
    EXPECT_EQ(extension.pointData()->pointCount(), 2u);
    ASSERT_NE(extras.namesAndPoints(), nullptr);
    EXPECT_EQ(extras.namesAndPoints()->textAt(text, 0), u"Gate");
}

TEST(ObjectInfoExtras, DestroysEachListItOwnsOnce) {
    int pointData = 0;
    int named = 0;
    {
        ObjectInfoExtras extras;
        extras.setContacts(std::make_unique<os::StringMap>());
        extras.setPointData(std::make_unique<CountedPoints>(pointData));
        extras.setNamesAndPoints(std::make_unique<CountedPoints>(named));
        EXPECT_EQ(pointData + named, 0);
    }
    EXPECT_EQ(pointData, 1);
    EXPECT_EQ(named, 1);
}

TEST(ObjectInfoExtras, SettingAgainDestroysTheListItHeld) {
    int first = 0;
    int second = 0;
    {
        ObjectInfoExtras extras;
        extras.setPointData(std::make_unique<CountedPoints>(first));
        extras.setPointData(std::make_unique<CountedPoints>(second));
        // The replaced list goes at the second set, not when the extras end.
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 0);
    }
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace map
