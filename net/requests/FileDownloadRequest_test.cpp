// File downloads against the scripted server: a whole body replaces the
// file before it, anything less leaves that file and no ".tmp"; the request
// asks for a fresh copy and names the whole URL; names that are no plain
// file name are refused; the delay before the request ends at a cancel.
#include "net/requests/FileDownloadRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/online/ConnectionPermission.h"
#include "app/testing/FreshSettings.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "base/threads/Event.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/ScriptedHttpServer.h"
#include "net/testing/UsableNetwork.h"

namespace net {
namespace {

using testing::Reply;

os::String text(const std::string& utf8) { return os::fromUtf8(utf8.data(), utf8.size()); }
std::string utf8(const os::String& value) { return os::toUtf8String(value); }

using testing::UsableNetwork;

std::string hostText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FileDownloadRequestTest : public ::testing::Test {
protected:
    FileDownloadRequestTest() {
        app::testing::freshSettings();
        app::ConnectionStatus::install(&network);
        lookup.answer("127.0.0.1", {{127, 0, 0, 1}});
        root.makeFolder("Downloads");
        std::ofstream(target()) << "the old file";
    }
    ~FileDownloadRequestTest() override {
        app::ConnectionStatus::install(nullptr);
        app::testing::freshSettings();
    }
    std::string url(const std::string& path) const { return server.url(path); }
    std::string target() const { return root.hostOf("Downloads/cams.ysc"); }
    std::int32_t download(const std::string& path, std::uint32_t delayMs = 0, os::Event* cancel = nullptr) {
        FileDownloadRequest request(folder, text(url(path)), delayMs);
        const std::int32_t result = request.execute(cancel);
        error = utf8(request.errorText());
        return result;
    }

    UsableNetwork network;
    testing::FakeLookup lookup;
    testing::ScopedResolver scoped{lookup};
    testing::ScriptedHttpServer server;
    os::testing::TempDeviceRoot root;
    const os::Path folder{u"\\Downloads"};
    std::string error;
};

TEST_F(FileDownloadRequestTest, AWholeBodyReplacesTheFileAndTheRequestAsksForAFreshCopy) {
    std::string body;
    for (int i = 0; i < 3000; ++i) body += static_cast<char>(i * 7 % 251);
    server.on("/speedcams/v5/cams.ysc", Reply::chunked(200, body, {1000, 300}));

    ASSERT_EQ(download("/speedcams/v5/cams.ysc"), WebServiceRequest::kSucceeded) << error;
    EXPECT_EQ(hostText(target()), body);
    EXPECT_FALSE(std::filesystem::exists(target() + ".tmp"));

    const testing::RecordedRequest seen = server.requests().at(0);
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, url("/speedcams/v5/cams.ysc")) << "the whole URL on the request line";
    EXPECT_EQ(seen.header("Cache-Control"), "no-cache, no-store, must-revalidate");
    EXPECT_FALSE(seen.header("User-Agent").empty());
}

TEST_F(FileDownloadRequestTest, WhatFallsShortOfAWholeBodyLeavesTheOldFileAndNoTemporary) {
    server.on("/cut/cams.ysc", Reply::truncated(std::string(20000, 'n'), 7000));
    server.on("/midway/cams.ysc", Reply::closedMidBody(std::string(5000, 'm')));
    server.on("/gone/cams.ysc", Reply::text(404, "nothing here"));
    struct Case {
        const char* path;
        const char* error;
    };
    const Case cases[] = {{"/cut/cams.ysc", "*"}, {"/midway/cams.ysc", "*"}, {"/gone/cams.ysc", "Not Found"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(download(c.path), WebServiceRequest::kResponseRefused);
        if (std::string(c.error) == "*") {
            EXPECT_FALSE(error.empty()) << "says why";
        } else {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(hostText(target()), "the old file");
        EXPECT_FALSE(std::filesystem::exists(target() + ".tmp"));
    }
}

TEST_F(FileDownloadRequestTest, OnlyAPlainFileNameIsWritten) {
    struct Case {
        const char* source;
        const char* name;
    };
    const Case cases[] = {
        {"http://h/speedcams/v5/DE/cams.ysc", "cams.ysc"},
        {"http://h/a\\b\\index.ind", "index.ind"},
        {"http://h/a/", ""},
        {"http://h/a/..", ""},
        {"http://h/a/.", ""},
        {"..", ""},
        {"http://h/a/x\ty", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(FileDownloadRequest::fileNameOf(text(c.source))), c.name) << c.source;
    }

    // A server path ending in ".." writes nothing, neither here nor above.
    server.on("/files/..", Reply::text(200, "escaped"));
    EXPECT_EQ(download("/files/.."), WebServiceRequest::kResponseRefused);
    EXPECT_EQ(error, "The file to download has no valid name");
    EXPECT_EQ(hostText(target()), "the old file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.hostOf("Downloads")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(FileDownloadRequestTest, AFileThatCannotBeReplacedStaysAndTheFailureIsReported) {
    // A folder of that name with something in it cannot be renamed over.
    root.makeFolder("Downloads/busy.ysc");
    std::ofstream(root.hostOf("Downloads/busy.ysc/inside")) << "kept";
    server.on("/busy.ysc", Reply::text(200, "new"));
    EXPECT_EQ(download("/busy.ysc"), WebServiceRequest::kResponseRefused);
    EXPECT_EQ(error, "The downloaded file could not replace the one before");
    EXPECT_EQ(hostText(root.hostOf("Downloads/busy.ysc/inside")), "kept");
    EXPECT_FALSE(std::filesystem::exists(root.hostOf("Downloads/busy.ysc.tmp")));
}

TEST_F(FileDownloadRequestTest, ACancelEndsTheDelayAndNothingIsAsked) {
    server.on("/cams.ysc", Reply::text(200, "new"));
    os::Event cancel(true, false);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel.set();
    });
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(download("/cams.ysc", 120000, &cancel), WebServiceRequest::kNoResponse);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(60)) << "not the whole delay";
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(hostText(target()), "the old file");

    // Without a cancel the delay is waited out, and then the file comes.
    EXPECT_EQ(download("/cams.ysc", 300), WebServiceRequest::kSucceeded) << error;
    EXPECT_EQ(hostText(target()), "new");
}

}  // namespace
}  // namespace net
