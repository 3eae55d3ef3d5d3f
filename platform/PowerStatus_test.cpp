#include "platform/PowerStatus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A stand-in for /sys/class/power_supply: supply name -> attribute -> text.
using Supplies = std::map<std::string, std::map<std::string, std::string>>;

class PowerFolder {
public:
    explicit PowerFolder(const Supplies& supplies) {
        std::string pattern = (fs::temp_directory_path() / "orvalis-power-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        root_ = pattern;
        for (const auto& [name, attributes] : supplies) {
            fs::create_directory(root_ / name);
            for (const auto& [attribute, text] : attributes) std::ofstream(root_ / name / attribute) << text;
        }
    }
    ~PowerFolder() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::string root() const { return root_.string(); }

private:
    fs::path root_;
};

TEST(PowerStatus, ReadsTheSuppliesOfTheFolder) {
    struct Case {
        const char* what;
        Supplies supplies;
        PowerStatus expected;
    } const cases[] = {
        {"no supplies", {}, {false, -1, false}},
        {"mains online, battery",
         {{"AC", {{"type", "Mains\n"}, {"online", "1\n"}}},
          {"BAT0", {{"type", "Battery\n"}, {"capacity", "55\n"}}}},
         {true, 55, true}},
        {"mains offline",
         {{"AC", {{"type", "Mains\n"}, {"online", "0\n"}}},
          {"BAT0", {{"type", "Battery\n"}, {"capacity", "29\n"}}}},
         {true, 29, false}},
        {"USB charging",
         {{"usb", {{"type", "USB\n"}, {"online", "1\n"}}},
          {"BAT0", {{"type", "Battery\n"}, {"capacity", "80"}}}},
         {true, 80, true}},
        {"mains only (a desktop)", {{"AC", {{"type", "Mains\n"}, {"online", "1\n"}}}}, {false, -1, true}},
        {"battery without capacity",
         {{"BAT0", {{"type", "Battery\n"}, {"status", "Full\n"}}}},
         {false, -1, false}},
        {"unreadable capacity",
         {{"BAT0", {{"type", "Battery\n"}, {"capacity", "full\n"}}}},
         {false, -1, false}},
        {"negative capacity", {{"BAT0", {{"type", "Battery\n"}, {"capacity", "-3\n"}}}}, {false, -1, false}},
        {"capacity above 100",
         {{"BAT0", {{"type", "Battery\n"}, {"capacity", "104\n"}}}},
         {true, 100, false}},
        {"first battery by name",
         {{"BAT1", {{"type", "Battery\n"}, {"capacity", "90\n"}}},
          {"BAT0", {{"type", "Battery\n"}, {"capacity", "40\n"}}}},
         {true, 40, false}},
        {"peripheral battery only",
         {{"hid-mouse-battery",
           {{"type", "Battery\n"}, {"scope", "Device\n"}, {"capacity", "12\n"}, {"online", "1\n"}}}},
         {false, -1, false}},
        {"peripheral beside the machine's",
         {{"AC", {{"type", "Mains\n"}, {"online", "0\n"}}},
          {"BAT0", {{"type", "Battery\n"}, {"scope", "System\n"}, {"capacity", "64\n"}}},
          {"AAA-kbd", {{"type", "Battery\n"}, {"scope", "Device\n"}, {"capacity", "7\n"}}},
          {"dock", {{"type", "Mains\n"}, {"scope", "Device\n"}, {"online", "1\n"}}}},
         {true, 64, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PowerFolder folder(c.supplies);
        const PowerStatus status = readPowerStatus(folder.root());
        EXPECT_EQ(status.levelKnown, c.expected.levelKnown);
        EXPECT_EQ(status.level, c.expected.level);
        EXPECT_EQ(status.onExternalPower, c.expected.onExternalPower);
    }
}

TEST(PowerStatus, AMissingFolderIsUnknown) {
    const PowerStatus status = readPowerStatus("/nonexistent/orvalis/power_supply");
    EXPECT_FALSE(status.levelKnown);
    EXPECT_EQ(status.level, -1);
    EXPECT_FALSE(status.onExternalPower);
}

}  // namespace
}  // namespace platform
