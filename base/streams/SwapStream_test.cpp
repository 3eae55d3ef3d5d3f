/*
 * Writes known data through swap streams and checks where it is held, what is read back and which
 * files are left. The fixture supplies an empty swap folder under a temporary root and lists it
 * through the host file system, so a spill or a removal is seen from outside the stream. The tests
 * cover the exact threshold, data that stays in memory, two streams in one folder, a link planted
 * under the swap name, and a folder that does not exist.
 */
#include "base/streams/SwapStream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "base/streams/BlockCache.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"

namespace os {
namespace {

// The term i * 31 alone would repeat every 256 bytes; adding i / 97 breaks that, so that a block
// read from the wrong place shows up. For example, byte 0 is 0 and byte 256 is 2.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + i / 97) & 0xFF);
    return s;
}

// Loops because one read may return fewer bytes than asked for. If the data ends early the result
// is cut to what arrived, so a comparison fails instead of the loop running on.
std::string readAll(InputStream& in) {
    std::string out(static_cast<std::size_t>(in.size()), '\0');
    std::size_t got = 0;
    while (got < out.size()) {
        const std::uint32_t n = in.read(out.data() + got, static_cast<std::uint32_t>(out.size() - got));
        if (n == 0) break;
        got += n;
    }
    out.resize(got);
    return out;
}

class SwapStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache is shared by the whole process, so blocks from earlier tests are dropped
        // first.
        Cache::instance().purge();
        root_.makeFolder("swap");
    }
    std::set<std::string> filesInFolder() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root_.hostOf("swap")))
            names.insert(e.path().filename().string());
        return names;
    }
    // The host name of a device path inside the swap folder.
    static std::string leaf(const Path& path) { return testing::toUtf8(path.fileName()); }

    testing::TempDeviceRoot root_;
};

TEST_F(SwapStreamTest, ExactlyTheThresholdStaysInMemory) {
    const std::string data = pattern(5000);
    SwapOutputStream swap(Path(u"\\swap"), 1000);
    EXPECT_TRUE(leaf(swap.path()).starts_with("swap"));
    EXPECT_TRUE(leaf(swap.path()).ends_with(".tmp"));
    // 600 + 399 + 1 bytes reach the threshold of 1000 exactly, by way of write, writeAll and
    // writeByte.
    EXPECT_EQ(swap.write(data.data(), 600), 600u);
    OutputStream::writeAll(swap, data.data() + 600, 399);
    swap.writeByte(static_cast<std::uint8_t>(data[999]));
    EXPECT_TRUE(swap.inMemory());
    EXPECT_EQ(swap.tell(), 1000);
    EXPECT_EQ(std::u16string(swap.name().c_str()), u"CBufferOutputStream");
    EXPECT_TRUE(filesInFolder().empty());

    // The byte that would make 1001 moves everything to the file.
    swap.writeByte(static_cast<std::uint8_t>(data[1000]));
    EXPECT_FALSE(swap.inMemory());
    EXPECT_EQ(filesInFolder(), std::set<std::string>{leaf(swap.path())});
    // After the spill the name is the path of the swap file and no longer the class name of the
    // memory stream.
    EXPECT_EQ(std::u16string(swap.name().c_str()), std::u16string(swap.path().c_str()));
    OutputStream::writeAll(swap, data.data() + 1001, 3999);
    EXPECT_EQ(swap.tell(), 5000);

    std::unique_ptr<InputStream> first(swap.toInputStream());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), 5000u);
    EXPECT_EQ(readAll(*first), data);
    // Read past the stream classes, straight from the host: the first toInputStream call must have
    // written out everything that was buffered.
    EXPECT_EQ(root_.readFile("swap/" + leaf(swap.path())), data);
    EXPECT_EQ(swap.tell(), 5000);  // the size of the swap file

    // Another stream over the same file.
    std::unique_ptr<InputStream> second(swap.toInputStream());
    second->seek(4990, kSeekBegin);
    // readAll makes room for the full 5000 bytes, but only 10 remain after the seek, so its result
    // shrinks to those.
    EXPECT_EQ(readAll(*second), data.substr(4990, 10));
    // Both input streams must go before close deletes the source they read from.
    first.reset();
    second.reset();

    // Nothing left to seek in.
    try {
        swap.seek(0, kSeekBegin);
        ADD_FAILURE() << "seek";
    } catch (const IOException& e) {
        EXPECT_EQ(std::u16string(e.message()),
                  u"File seek exception, file: " + std::u16string(swap.path().c_str()));
    }

    swap.close();
    EXPECT_TRUE(filesInFolder().empty());
    // After close there is no data in any place, so the result is null and not an empty stream.
    EXPECT_EQ(swap.toInputStream(), nullptr);
}

TEST_F(SwapStreamTest, DataThatNeverSpilledIsReadFromMemory) {
    const std::string data = pattern(800);
    SwapOutputStream swap(Path(u"\\swap"), 1000);
    OutputStream::writeAll(swap, data.data(), 800);
    // 100 back from the end of 800 is 700, so the three letters replace bytes 700 to 702 and the
    // size does not change.
    swap.seek(-100, kSeekEnd);
    OutputStream::writeAll(swap, "abc", 3);
    // The length of the input stream is taken from tell(), so the position is moved back to the
    // end first.
    swap.seek(0, kSeekEnd);
    std::unique_ptr<InputStream> in(swap.toInputStream());
    EXPECT_EQ(std::u16string(in->name().c_str()), u"CMemoryInputStream");
    EXPECT_EQ(in->size(), 800u);
    EXPECT_EQ(readAll(*in), data.substr(0, 700) + "abc" + data.substr(703));
    EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(SwapStreamTest, TwoStreamsInOneFolderUseTheirOwnFiles) {
    const std::string a = pattern(300), b = std::string(300, 'b');
    std::set<std::string> names;
    {
        SwapOutputStream one(Path(u"\\swap"), 100);
        SwapOutputStream two(Path(u"\\swap"), 100);
        EXPECT_NE(leaf(one.path()), leaf(two.path()));
        // 300 bytes against a threshold of 100 spill on the first write. The two contents differ,
        // so a mix-up of the files would be noticed.
        OutputStream::writeAll(one, a.data(), 300);
        OutputStream::writeAll(two, b.data(), 300);
        names = filesInFolder();
        EXPECT_EQ(names, (std::set<std::string>{leaf(one.path()), leaf(two.path())}));
        // Declared last and therefore destroyed first, before the swap streams they read from.
        std::unique_ptr<InputStream> in1(one.toInputStream()), in2(two.toInputStream());
        EXPECT_EQ(readAll(*in1), a);
        EXPECT_EQ(readAll(*in2), b);
    }
    // Destruction removes them.
    EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(SwapStreamTest, ALeftoverUnderTheNameIsNotWrittenThrough) {
    root_.writeFile("victim.txt", "keep me");
    const std::string data = pattern(50);
    SwapOutputStream swap(Path(u"\\swap"), 10);
    const std::string linkPath = root_.hostOf("swap/" + leaf(swap.path()));
    // The name is known from construction, but the file is made only at the spill, so the link can
    // be put in its place beforehand.
    ASSERT_EQ(symlink(root_.hostOf("victim.txt").c_str(), linkPath.c_str()), 0);
    OutputStream::writeAll(swap, data.data(), 50);
    std::unique_ptr<InputStream> in(swap.toInputStream());
    EXPECT_EQ(readAll(*in), data);
    // The link's target keeps its text, and the swap path now holds a regular file: the link
    // itself was removed and a new file created.
    EXPECT_EQ(root_.readFile("victim.txt"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(linkPath));
}

TEST_F(SwapStreamTest, ASwapFileInAMissingFolderFailsAtTheSpill) {
    // Replaces the pause after a failed open with a function that returns at once, so the expected
    // failure does not delay the test.
    const auto previous = FileWriter::setOpenFailurePause([](std::uint32_t) {});
    SwapOutputStream swap(Path(u"\\nowhere"), 4);
    // Four bytes just fit in memory, so the missing folder is not noticed until the fifth.
    OutputStream::writeAll(swap, "abcd", 4);
    EXPECT_THROW(OutputStream::writeAll(swap, "e", 1), IOException);
    // The setting belongs to FileWriter as a whole and would otherwise carry over into later
    // tests.
    FileWriter::setOpenFailurePause(previous);
}

}  // namespace
}  // namespace os
