#include "warnings/objects/WarningObject.h"

#include <gtest/gtest.h>

namespace warnings {
namespace {

class PlainWarning final : public WarningObject {
public:
    PlainWarning(std::int32_t type, float ahead, float side, WarningId id)
        : type_(type), ahead_(ahead), side_(side), id_(id) {}

    WarningId id() const override { return id_; }
    std::int32_t category() const override { return kHazardCategory; }
    std::int32_t sourceKind() const override { return kSpeedcamSourceKind; }
    bool isActive() const override { return false; }
    bool isShown() const override { return true; }
    std::int32_t type() const override { return type_; }
    float distanceToAlert() const override { return ahead_; }
    float distanceToEnd() const override { return ahead_; }
    float distanceAhead() const override { return ahead_; }
    float sideDistance() const override { return side_; }
    os::Point position() const override { return {}; }
    void setShown(bool) override {}
    os::RefPtr<WarningDataView> dataView() const override {
        return os::RefPtr<WarningDataView>::adopt(
            new WarningDataView(WarningDataView::routePointClass(), this));
    }

private:
    static constexpr std::int32_t kSpeedcamSourceKind = 0;
    std::int32_t type_;
    float ahead_;
    float side_;
    WarningId id_;
};

TEST(WarningIdTest, WordsAreLittleEndianAndOrderIsBytewise) {
    const WarningId id = WarningId::fromWords(0x04030201u, 0xA0B0C0D0u, 0, 0xFFFFFFFFu);
    EXPECT_EQ(id.bytes[0], 0x01);
    EXPECT_EQ(id.bytes[3], 0x04);
    EXPECT_EQ(id.bytes[4], 0xD0);
    EXPECT_EQ(id.word(1), 0xA0B0C0D0u);
    EXPECT_EQ(id.word(3), 0xFFFFFFFFu);

    // The low byte of the first word decides before its high byte: 0x100 sorts
    // before 0x1 bytewise, unlike the numbers.
    EXPECT_TRUE(WarningId::fromWords(0x100, 0, 0, 0) < WarningId::fromWords(0x1, 0, 0, 0));
    EXPECT_FALSE(WarningId::fromWords(7, 0, 0, 0) < WarningId::fromWords(7, 0, 0, 0));
    WarningId cleared = id;
    cleared.clear();
    EXPECT_EQ(cleared, WarningId());
}

TEST(WarningOrderTest, ByTypeAndByDistance) {
    const auto make = [](std::int32_t type, float ahead, float side, std::uint32_t key) {
        return os::RefPtr<WarningObject>::adopt(
            new PlainWarning(type, ahead, side, WarningId::fromWords(key, 0, 0, 0)));
    };
    struct Case {
        const char* what;
        os::RefPtr<WarningObject> a, b;
        std::int32_t byType, byDistance;
    };
    const Case cases[] = {
        {"type decides over distance", make(2, 900, 0, 1), make(8, 100, 0, 1), -1, 1},
        {"same type: nearer first", make(8, 100, 0, 1), make(8, 200, 0, 1), -1, -1},
        {"same distance: nearer the route first", make(8, 100, 50, 1), make(2, 100, 10, 1), 1, 1},
        {"all equal but the id", make(8, 100, 0, 2), make(8, 100, 0, 1), 1, 1},
        {"equal ids compare equal", make(8, 100, 0, 3), make(8, 100, 0, 3), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareWarningsByType(*c.a, *c.b), c.byType) << c.what;
        EXPECT_EQ(compareWarningsByType(*c.b, *c.a), -c.byType) << c.what;
        EXPECT_EQ(compareWarningsByDistance(*c.a, *c.b), c.byDistance) << c.what;
    }
}

TEST(WarningOrderTest, FindByIdAndTypedViews) {
    const WarningList list = {
        os::RefPtr<WarningObject>::adopt(new PlainWarning(1, 10, 0, WarningId::fromWords(1, 0, 0, 0))),
        os::RefPtr<WarningObject>::adopt(new PlainWarning(2, 20, 0, WarningId::fromWords(2, 0, 0, 0))),
    };
    EXPECT_EQ(findWarningById(list, WarningId::fromWords(2, 0, 0, 0)), list[1]);
    EXPECT_EQ(findWarningById(list, WarningId::fromWords(3, 0, 0, 0)), nullptr);

    // A view of another class gives no alert record.
    EXPECT_EQ(list[0]->alertRecord(), nullptr);
    EXPECT_NE(WarningDataView::alertRecordClass(), WarningDataView::routePointClass());
    EXPECT_NE(WarningDataView::foundPlaceClass(), WarningDataView::routePointClass());
    EXPECT_NE(list[0]->dataView()->as(WarningDataView::routePointClass()), nullptr);
}

}  // namespace
}  // namespace warnings
