/*
 * Checks avatar upload packets on three sides: the bytes they write, the lines their observer gets
 * and what becomes of the picture file. Most tests give the packet a request id and call write()
 * on a memory stream; the last one queues uploads on a sender and looks at what a test peer
 * received. The packet can take a reader factory, and through it the tests slip in a reader that
 * counts real reads or one that plays a script. The observer keeps its lines under a lock, because
 * the last test waits for them while the uploads run.
 */
#include "services/friends/protocol/AvatarUpload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/testing/FriendsPacketDecoder.h"
#include "services/friends/testing/OutgoingTalkHarness.h"
#include "services/transport/TalkExceptions.h"

namespace services {
namespace {

using std::string_literals::operator""s;
using testing::TalkPeerPacket;

// The longest waitFor() waits, so that a line that never comes fails the test instead of hanging
// it.
constexpr auto kLimit = std::chrono::seconds(10);

// One line per call; it cancels from the given check on (0: never).
class RecordingObserver final : public AvatarUploadObserver {
public:
    explicit RecordingObserver(int cancelAtCheck = 0) : cancelAtCheck_(cancelAtCheck) {}

    void onUploadProgress(std::uint32_t id, std::uint32_t percent) override {
        add(id, "progress " + std::to_string(percent));
    }
    bool isUploadCanceled(std::uint32_t) override {
        std::lock_guard<std::mutex> guard(lock_);
        // The count is raised before it is compared: with cancelAtCheck 2 the first check sees 1
        // and goes on, the second sees 2 and cancels, and so do all later ones.
        return cancelAtCheck_ != 0 && ++checks_ >= cancelAtCheck_;
    }
    void onUploadDone(std::uint32_t id) override { add(id, "done"); }
    void onUploadFailed(std::uint32_t id, const os::String& message) override {
        add(id, "failed: " + os::toUtf8String(message));
    }

    // Gives a copy taken under the lock, so the caller compares it without holding anything.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    // The predicate is tested before the first wait, so a line that came earlier is found at once.
    // The line must carry its id, as in "5 done"; the result is false when the time runs out.
    bool waitFor(const std::string& line) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, kLimit, [&] {
            return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
        });
    }

private:
    void add(std::uint32_t id, const std::string& line) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(std::to_string(id) + " " + line);
        }
        // Notified after the lock is released, so that a woken waiter can take it straight away.
        changed_.notify_all();
    }

    int cancelAtCheck_;
    int checks_ = 0;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// A reader whose size and reads the test chooses: reads give the counts
// listed (bytes 'z'), then 0.  No disk behind it.
class ScriptedReader final : public os::AbstractFileReader {
public:
    // The log of asked counts is held by reference: it must outlive the reader, and the test can
    // still read it when the packet is done with the reader.
    ScriptedReader(std::uint64_t size, std::vector<std::uint32_t> reads, std::vector<std::uint32_t>& asked)
        : AbstractFileReader(u"scripted"), reads_(std::move(reads)), asked_(asked) {
        // The size is whatever the test claims and has no tie to the reads, which is how a file of
        // 4 GiB is played without one.
        size_ = size;
    }
    void close() override { size_ = 0; }
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        // Logged before the end is tested, so the read that gets 0 is in the list too.
        asked_.push_back(count);
        if (next_ >= reads_.size()) return 0;
        // One listed count serves one call; what exceeds the asked count is dropped, not kept for
        // the next read.
        const std::uint32_t got = std::min(count, reads_[next_++]);
        std::fill_n(static_cast<char*>(buffer), got, 'z');
        return got;
    }
    void seekTo(std::int64_t) override {}
    std::int64_t tell() override { return -1; }

private:
    std::vector<std::uint32_t> reads_;
    std::size_t next_ = 0;
    std::vector<std::uint32_t>& asked_;
};

// The real file, with the count of every read it gave.
class CountingReader final : public os::AbstractFileReader {
public:
    CountingReader(const os::String& path, std::vector<std::uint32_t>& got)
        : AbstractFileReader(path), file_(path), got_(got) {
        size_ = file_.size();
    }
    void close() override { file_.close(); }
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        const std::uint32_t n = file_.read(buffer, count);
        // Logs what was delivered, not what was asked, so a last piece shows its true length:
        // 10000 - 2 * 4096 = 1808.
        got_.push_back(n);
        return n;
    }
    void seekTo(std::int64_t position) override { file_.seekTo(position); }
    std::int64_t tell() override { return file_.tell(); }

private:
    os::FileReader file_;
    std::vector<std::uint32_t>& got_;
};

// Gives 3, 10, 17 and so on, repeating after 256 bytes, so that a piece shifted by a few bytes
// does not compare equal, as it would with a constant fill.
std::string pictureBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

// Lowest byte first: 10000 is 0x2710 and becomes 10 27 00 00.
std::string le32(std::uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

struct Outcome {
    std::uint8_t type = 0;
    std::uint8_t version = 0;
    std::string body;
};

// The 64 given to the stream is no limit on the body: the same helper takes bodies of more than
// 10000 bytes.
Outcome writeOnce(AvatarUploadPacket& packet) {
    os::CBufferOutputStream stream(64);
    Outcome outcome;
    outcome.type = packet.write(stream, outcome.version);
    outcome.body.assign(stream.bytes().begin(), stream.bytes().end());
    return outcome;
}

class AvatarUploadTest : public ::testing::Test {
protected:
    os::testing::TempDeviceRoot root;
};

TEST_F(AvatarUploadTest, AFileIsCopiedInPiecesOf4096WithItsProgress) {
    const std::string picture = pictureBytes(10000);
    struct Case {
        const char* what;
        bool group;
        std::uint8_t type;
        std::string head;
    };
    // Both rows pass group id 77 to the packet; the own avatar's body must not contain it.
    const Case cases[] = {
        {"own avatar", false, 82, le32(5) + le32(10000)},
        {"group avatar: the group id after the request id", true, 83, le32(5) + le32(77) + le32(10000)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        root.putFile("avatar.png", picture);
        RecordingObserver observer;
        std::vector<std::uint32_t> pieces;
        AvatarUploadPacket packet(row.group, 77, u"\\avatar.png", false, &observer,
                                  [&](const os::String& path) {
                                      return std::make_unique<CountingReader>(path, pieces);
                                  });
        // The id has to be set before write(), since it leads the body and marks the observer's
        // lines.
        packet.setRequestId(5);
        const Outcome written = writeOnce(packet);
        EXPECT_EQ(written.type, row.type);
        EXPECT_EQ(written.version, 1);
        EXPECT_EQ(written.body, row.head + picture);
        EXPECT_EQ(pieces, (std::vector<std::uint32_t>{4096, 4096, 1808}));
        EXPECT_EQ(observer.lines(), (std::vector<std::string>{"5 progress 0", "5 progress 41",
                                                              "5 progress 82", "5 progress 100", "5 done"}));
        EXPECT_TRUE(root.existsOnHost("avatar.png")) << "kept without the delete flag";
    }
}

// No size, no pieces: the body ends with a size of 0 and the observer goes from 0 to done without
// a 100. The delete flag is set although there is no file to delete.
TEST_F(AvatarUploadTest, AnEmptyPathUploadsNoPicture) {
    RecordingObserver observer;
    AvatarUploadPacket packet(true, 9, u"", true, &observer);
    packet.setRequestId(3);
    const Outcome written = writeOnce(packet);
    EXPECT_EQ(written.type, 83);
    EXPECT_EQ(written.body, le32(3) + le32(9) + le32(0));
    EXPECT_EQ(observer.lines(), (std::vector<std::string>{"3 progress 0", "3 done"}));
}

TEST_F(AvatarUploadTest, ACancelAfterTheFirstPieceDeletesTheFileAndSendsNothing) {
    root.putFile("crop.png", pictureBytes(10000));
    // The first check passes, so one piece is read and reported as 41; the second check cancels.
    RecordingObserver observer(2);
    AvatarUploadPacket packet(false, 0, u"\\crop.png", true, &observer);
    packet.setRequestId(4);
    os::CBufferOutputStream stream(64);
    std::uint8_t version = 0;
    try {
        packet.write(stream, version);
        FAIL() << "the cancelled upload was written";
    } catch (const PacketEncodeException& error) {
        // The exception and the observer carry different texts for the same cancel, so both are
        // compared.
        EXPECT_EQ(os::toUtf8String(error.message()), "avatar upload canceled by user.");
    }
    EXPECT_EQ(observer.lines(), (std::vector<std::string>{"4 progress 0", "4 progress 41",
                                                          "4 failed: Avatar setup canceled by user."}));
    EXPECT_FALSE(root.existsOnHost("crop.png"));
}

// The size field holds 32 bits: such a file is refused before a byte is
// read or written, and deleted when asked, as after any upload.
TEST_F(AvatarUploadTest, AFileOf4GiBOrMoreIsRefusedBeforeWriting) {
    // Cut to 32 bits the sizes would be 0 and 0x40000000, so neither an empty upload nor one of 1
    // GiB may come out of them.
    for (const std::uint64_t size : {0x100000000ull, 0x140000000ull}) {
        SCOPED_TRACE(size);
        // A small real file stands at the path so that its deletion can be seen; the size comes
        // from the scripted reader.
        root.putFile("huge.png", "stand-in");
        RecordingObserver observer;
        std::vector<std::uint32_t> asked;
        AvatarUploadPacket packet(false, 0, u"\\huge.png", true, &observer, [&](const os::String&) {
            return std::make_unique<ScriptedReader>(size, std::vector<std::uint32_t>{}, asked);
        });
        packet.setRequestId(6);
        os::CBufferOutputStream stream(64);
        std::uint8_t version = 0;
        EXPECT_THROW(packet.write(stream, version), PacketEncodeException);
        EXPECT_EQ(stream.bytes().size(), 0u);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(observer.lines(),
                  (std::vector<std::string>{"6 progress 0", "6 failed: The avatar file is too large."}));
        EXPECT_FALSE(root.existsOnHost("huge.png"));
    }
}

// A file shorter than its size would read nothing forever.
TEST_F(AvatarUploadTest, AFileThatEndsBeforeItsSizeFailsTheUpload) {
    RecordingObserver observer;
    std::vector<std::uint32_t> asked;
    AvatarUploadPacket packet(false, 0, u"\\short.png", false, &observer, [&](const os::String&) {
        return std::make_unique<ScriptedReader>(10000, std::vector<std::uint32_t>{4096}, asked);
    });
    packet.setRequestId(8);
    os::CBufferOutputStream stream(64);
    std::uint8_t version = 0;
    EXPECT_THROW(packet.write(stream, version), PacketEncodeException);
    // After the first piece 5904 bytes are due, so the second read asks for 4096 again. It gets 0,
    // and there is no third try.
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{4096, 4096}));
    EXPECT_EQ(observer.lines(), (std::vector<std::string>{"8 progress 0", "8 progress 41",
                                                          "8 failed: Couldn't read the avatar file."}));
}

TEST_F(AvatarUploadTest, AFileThatCannotBeOpenedFailsWithItsError) {
    RecordingObserver observer;
    // No reader factory is given, so the packet opens the path by itself, and nothing was put
    // there.
    AvatarUploadPacket packet(false, 0, u"\\missing.png", true, &observer);
    packet.setRequestId(2);
    os::CBufferOutputStream stream(64);
    std::uint8_t version = 0;
    os::String message;
    try {
        packet.write(stream, version);
        FAIL() << "a missing file was uploaded";
    } catch (const PacketEncodeException&) {
        FAIL() << "a file error is not an encoding failure";
    } catch (const os::IOException& error) {
        message = error.message();
    }
    // The wording of the file error is left open; it must only be there and be the same text the
    // observer got.
    ASSERT_FALSE(message.isEmpty());
    EXPECT_EQ(observer.lines(),
              (std::vector<std::string>{"2 progress 0", "2 failed: " + os::toUtf8String(message)}));
}

// Over the talk connection: the upload goes out as one packet of service 2
// and the file is deleted; a cancelled upload sends nothing and the next
// request follows.
TEST_F(AvatarUploadTest, UploadsGoOutWholeAndACancelledOneIsDropped) {
    const std::string picture = pictureBytes(10000);
    root.putFile("first.png", picture);
    root.putFile("second.png", picture);
    testing::OutgoingTalkHarness harness;
    FriendsPacketSender sender(&harness.talk);
    RecordingObserver uploads;
    RecordingObserver cancelled(1);
    // Declared after the sender and the observers, so it is destroyed before them: when an ASSERT
    // returns early, the talk stops while they still exist.
    testing::StopTalkOnExit stopFirst{harness};
    harness.start(*sender.asPacketSource(), FriendsPacketSender::kService);
    ASSERT_TRUE(harness.peer.waitForHellos(1));

    const std::uint32_t first = sender.sendAvatar(u"\\first.png", true, &uploads);
    const std::uint32_t second = sender.sendGroupAvatar(12, u"\\second.png", true, &cancelled);
    // The logout is queued behind the cancelled upload. Its arrival as the second packet shows
    // that the upload was dropped and is not merely late.
    sender.sendLogout();
    ASSERT_TRUE(harness.peer.waitForPackets(2));
    // The peer may have the packet before the observer hears of it, so the end of both uploads is
    // waited for separately.
    ASSERT_TRUE(uploads.waitFor(std::to_string(first) + " done"));
    ASSERT_TRUE(cancelled.waitFor(std::to_string(second) + " failed: Avatar setup canceled by user."));
    harness.stop();

    const std::vector<TalkPeerPacket> packets = harness.peer.packets();
    ASSERT_EQ(packets.size(), 2u);
    const testing::FriendsRequest upload = testing::decodeFriendsRequest(packets[0]);
    EXPECT_EQ(upload.type, 82);
    EXPECT_EQ(upload.requestId, first);
    const auto& avatar = std::get<testing::AvatarRequest>(upload.body);
    EXPECT_EQ(avatar.size, 10000u);
    EXPECT_EQ(avatar.bytes, picture);
    EXPECT_EQ(packets[1].type, 20) << "the cancelled upload left no packet";
    EXPECT_FALSE(root.existsOnHost("first.png"));
    EXPECT_FALSE(root.existsOnHost("second.png"));
}

}  // namespace
}  // namespace services
