#include "net/requests/InstallationIdentifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/files/File.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"

namespace net {
namespace {

std::string hostText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeHost(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class InstallationIdentifierTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(os::File::createDirectory(folder_, true)); }
    std::string hostFile() const { return root_.hostOf("Settings/installation.id"); }

    os::testing::TempDeviceRoot root_;
    const os::Path folder_{u"\\Settings"};
};

TEST_F(InstallationIdentifierTest, TheFirstStartMakesOneThatLaterStartsReadBack) {
    const InstallationIdentifier first = loadInstallationIdentifier(folder_);
    EXPECT_TRUE(first.kept);
    EXPECT_EQ(first.problem, "");
    EXPECT_NE(first.bytes, InstallationId{}) << "random bytes, not zeros";
    const std::string text = hostText(hostFile());
    EXPECT_EQ(text, os::toUtf8String(identifierText(first.bytes)) + "\n");
    EXPECT_EQ(text.size(), 65u);

    EXPECT_EQ(std::filesystem::status(hostFile()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "for the owner alone";
    EXPECT_FALSE(std::filesystem::exists(hostFile() + ".tmp"));

    const InstallationIdentifier again = loadInstallationIdentifier(folder_);
    EXPECT_TRUE(again.kept);
    EXPECT_EQ(again.problem, "");
    EXPECT_EQ(again.bytes, first.bytes);

    // Another installation gets another identifier.
    std::filesystem::remove(hostFile());
    EXPECT_NE(loadInstallationIdentifier(folder_).bytes, first.bytes);
}

TEST_F(InstallationIdentifierTest, ReadsItsOwnFormAndReplacesWhatHoldsNoIdentifier) {
    const std::string digits = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
    InstallationId expected{};
    for (std::size_t i = 0; i < 16; ++i) expected[i] = expected[16 + i] = static_cast<std::uint8_t>(i * 0x11);

    const struct {
        const char* what;
        std::string text;
        bool read;  // taken as it stands, else replaced by a new identifier
    } cases[] = {
        {"64 digits, upper or lower case, and a line end", digits + "\n", true},
        {"no line end", digits, true},
        {"CR LF", digits + "\r\n", true},
        {"one digit short", digits.substr(1), false},
        {"a digit more", digits + "0", false},
        {"a character that is no digit", "x" + digits.substr(1), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        writeHost(hostFile(), c.text);
        const InstallationIdentifier id = loadInstallationIdentifier(folder_);
        EXPECT_TRUE(id.kept) << c.what;
        if (c.read) {
            EXPECT_EQ(id.bytes, expected) << c.what;
            EXPECT_EQ(id.problem, "") << c.what;
            EXPECT_EQ(hostText(hostFile()), c.text) << c.what << ": a file read is not written";
        } else {
            EXPECT_NE(id.bytes, expected) << c.what;
            EXPECT_EQ(id.problem,
                      "the installation identifier file held no identifier; a new one replaced it")
                << c.what;
            EXPECT_EQ(hostText(hostFile()), os::toUtf8String(identifierText(id.bytes)) + "\n") << c.what;
        }
    }
}

TEST_F(InstallationIdentifierTest, AFileThatCannotBeReadIsLeftAlone) {
    // A folder in the file's place cannot be read as one, even by root.
    std::filesystem::create_directory(hostFile());
    const InstallationIdentifier id = loadInstallationIdentifier(folder_);
    EXPECT_FALSE(id.kept);
    EXPECT_NE(id.problem.find("could not be read"), std::string::npos) << id.problem;
    EXPECT_NE(id.bytes, InstallationId{}) << "this run still has an identifier";
    EXPECT_TRUE(std::filesystem::is_directory(hostFile()));
}

}  // namespace
}  // namespace net
