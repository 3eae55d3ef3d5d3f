/*
 * Runs the commit-number file against real files below a temporary root, with record bytes written
 * out by hand. One test loads good and bad content from a table of cases; the other saves over an
 * old file, then onto a target that cannot be replaced, and looks at what is left on disk.
 */
#include "services/cloud/CommitIdFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/testing/TempDeviceRoot.h"
#include "proto/cloud/Cloud.pb.h"

namespace services {
namespace {

class CommitIdFileTest : public ::testing::Test {
protected:
    void SetUp() override { root_.makeFolder("content"); }
    CommitIdFile file() const { return CommitIdFile(os::Path(os::String(u"\\content"))); }

    os::testing::TempDeviceRoot root_;
};

TEST_F(CommitIdFileTest, WhatIsNotOneCommitIdRecordMeansCommitZeroForEveryKind) {
    struct Case {
        const char* name;
        bool write;
        std::string bytes;
        bool settings, waypoints, history;
        std::uint32_t settingsId, historyId;
    };
    // The byte strings are built with a length because they contain zeros, where a plain C string
    // would end. The cut case ends inside its second number, so the complete first one has to be
    // dropped as well; 5000 bytes is over the limit of 4096.
    const Case cases[] = {
        {"missing", false, "", false, false, false, 0, 0},
        {"empty", true, "", false, false, false, 0, 0},
        {"settings 3, waypoints 0, history 130", true, std::string("\x08\x03\x10\x00\x18\x82\x01", 7), true,
         true, true, 3, 130},
        {"cut in a varint", true, std::string("\x08\x03\x18\x82", 4), false, false, false, 0, 0},
        {"wrong wire type", true, std::string("\x0a\x01\x00", 3), false, false, false, 0, 0},
        {"too large", true, std::string(5000, '\0'), false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(root_.hostOf("content/cloud0.cid"));
        if (c.write) root_.writeFile("content/cloud0.cid", c.bytes);
        proto::cloud::CommitId ids;
        // A value from before the call: a load that returned without clearing would still show 77.
        ids.set_waypoints(77);
        file().load(ids);
        EXPECT_EQ(ids.has_settings(), c.settings);
        EXPECT_EQ(ids.has_waypoints(), c.waypoints);
        EXPECT_EQ(ids.has_find_history(), c.history);
        EXPECT_EQ(ids.settings(), c.settingsId);
        // Zero in every case, so only has_waypoints tells a stored zero from an absent field.
        EXPECT_EQ(ids.waypoints(), 0u);
        EXPECT_EQ(ids.find_history(), c.historyId);
    }
}

TEST_F(CommitIdFileTest, SavingReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    root_.writeFile("content/cloud0.cid", std::string("\x08\x01\x10\x01\x18\x01", 6));
    proto::cloud::CommitId ids;
    ids.set_settings(3);
    ids.set_waypoints(0);
    ids.set_find_history(130);
    ASSERT_TRUE(file().save(ids));
    EXPECT_EQ(root_.readFile("content/cloud0.cid"), std::string("\x08\x03\x10\x00\x18\x82\x01", 7));
    EXPECT_FALSE(root_.existsOnHost("content/cloud0.cid.tmp"));

    // A file that cannot be replaced: false, and the temporary file goes.
    root_.makeFolder("other");
    // A folder with the file's own name blocks the replacement, while the temporary file beside it
    // can still be written.
    root_.makeFolder("other/cloud0.cid");
    EXPECT_FALSE(CommitIdFile(os::Path(os::String(u"\\other"))).save(ids));
    EXPECT_FALSE(root_.existsOnHost("other/cloud0.cid.tmp"));
}

}  // namespace
}  // namespace services
