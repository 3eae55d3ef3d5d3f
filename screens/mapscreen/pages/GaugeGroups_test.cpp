/*
 * Checks the order in which groups are told, the refusal of null, repeated and surplus groups, and
 * removal during a round. Recording groups write what they hear into one shared list, so its order
 * shows who was told first.
 */
#include "screens/mapscreen/pages/GaugeGroups.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace screens {
namespace {

class Recording final : public GaugeGroup {
public:
    Recording(std::string name, std::vector<std::string>& heard) : name_(std::move(name)), heard_(heard) {}
    void onFix(const app::GpsFix& fix) override {
        heard_.push_back(name_ + " fix " + std::to_string(fix.satellitesUsed));
        // Takes out the group in next, not itself, after noting its own fix.
        if (leaveWhenTold && groups != nullptr) groups->remove(next);
    }
    void onPositionLost() override { heard_.push_back(name_ + " lost"); }
    bool leaveWhenTold = false;
    GaugeGroups* groups = nullptr;
    GaugeGroup* next = nullptr;

private:
    std::string name_;
    std::vector<std::string>& heard_;
};

TEST(GaugeGroupsTest, EachGroupHearsTheFixAndTheLossInTheOrderAdded) {
    std::vector<std::string> heard;
    Recording a("a", heard), b("b", heard), c("c", heard);
    GaugeGroups groups;
    EXPECT_TRUE(groups.add(&a));
    EXPECT_TRUE(groups.add(&b));
    EXPECT_FALSE(groups.add(&a)) << "once";
    EXPECT_FALSE(groups.add(nullptr));
    app::GpsFix fix;
    fix.satellitesUsed = 8;
    groups.tellFix(fix);
    groups.tellPositionLost();
    EXPECT_EQ(heard, (std::vector<std::string>{"a fix 8", "b fix 8", "a lost", "b lost"}));

    // A group removed while the groups are told is not told after it.
    heard.clear();
    groups.add(&c);
    a.leaveWhenTold = true;
    a.groups = &groups;
    a.next = &b;
    // The round starts with a, b and c; a removes b when told, so b is passed over while c still
    // hears the fix.
    groups.tellFix(fix);
    EXPECT_EQ(heard, (std::vector<std::string>{"a fix 8", "c fix 8"}));
}

TEST(GaugeGroupsTest, AtMostFourteen) {
    std::vector<std::string> heard;
    std::vector<std::unique_ptr<Recording>> made;
    GaugeGroups groups;
    // Runs once past the limit: indexes 0 to 13 are accepted and index 14 is refused. The
    // unique_ptrs keep the groups' addresses stable while the vector grows.
    for (std::size_t i = 0; i <= GaugeGroups::kMaxGroups; ++i) {
        made.push_back(std::make_unique<Recording>(std::to_string(i), heard));
        EXPECT_EQ(groups.add(made.back().get()), i < GaugeGroups::kMaxGroups) << i;
    }
    EXPECT_EQ(groups.count(), GaugeGroups::kMaxGroups);
}

}  // namespace
}  // namespace screens
