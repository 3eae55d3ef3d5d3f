#include "base/streams/CachedFileStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/BlockCache.h"
#include "base/streams/FileCalls.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"

namespace os {
namespace {

std::u16string text(const Exception& e) { return std::u16string(e.message()); }

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
    return s;
}

std::uint8_t at(const std::string& s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// Blocks served from a string, recording what is asked; getBlock can be made
// to have nothing to give, as a cache whose blocks are all held.
class StringBlocks : public BlockInputStream {
public:
    StringBlocks(const std::string& file, std::int64_t start, std::uint32_t length,
                 std::uint32_t blockSize = 4096)
        : BlockInputStream(start, start + length, blockSize), file_(file) {}

    const String& name() const override { return name_; }
    const std::uint8_t* getBlock(std::int64_t offset, std::uint32_t& validBytes) override {
        blocks.push_back(offset);
        EXPECT_EQ(offset % blockSize_, 0) << "blocks are aligned in the file";
        if (noBlocks) return nullptr;
        maxHeld = std::max(maxHeld, ++held);
        const std::int64_t left = static_cast<std::int64_t>(file_.size()) - offset;
        validBytes = static_cast<std::uint32_t>(std::clamp<std::int64_t>(left, 0, blockSize_));
        return reinterpret_cast<const std::uint8_t*>(file_.data()) + offset;
    }
    std::uint32_t readDirect(std::int64_t offset, void* buffer, std::uint32_t count) override {
        direct.push_back({offset, count});
        const std::int64_t left = static_cast<std::int64_t>(file_.size()) - offset;
        const std::uint32_t n =
            left < count ? static_cast<std::uint32_t>(std::max<std::int64_t>(left, 0)) : count;
        std::memcpy(buffer, file_.data() + offset, n);
        return n;
    }
    void releaseBlock() override {
        if (held > 0) --held;
    }

    std::vector<std::int64_t> blocks;
    std::vector<std::pair<std::int64_t, std::uint32_t>> direct;
    bool noBlocks = false;
    int held = 0;
    int maxHeld = 0;

private:
    const std::string& file_;
    String name_{u"blocks"};
};

TEST(BlockInputStream, BlocksAreAlignedInTheFileNotInTheStream) {
    const std::string file = pattern(20000);

    // A stream at 5000 starts in the block at 4096, 904 bytes into it.
    StringBlocks s(file, 5000, 10000);
    EXPECT_EQ(s.readByte(), at(file, 5000));
    EXPECT_EQ(s.blocks, std::vector<std::int64_t>{4096});
    EXPECT_EQ(s.tell(), 1);
    EXPECT_EQ(s.size(), 10000u);

    // A window of 100 bytes at 8190 gets 2 bytes from one block and 98 from
    // the next.
    StringBlocks w(file, 8190, 100);
    std::string out(200, '\0');
    EXPECT_EQ(w.read(out.data(), 200), 100u);
    EXPECT_EQ(out.substr(0, 100), file.substr(8190, 100));
    EXPECT_EQ(w.blocks, (std::vector<std::int64_t>{4096, 8192}));
    EXPECT_TRUE(w.atEnd());
    EXPECT_EQ(w.read(out.data(), 1), 0u);
    EXPECT_EQ(w.readByte(), -1);
    EXPECT_EQ(w.readUInt32(), 0u);
    EXPECT_EQ(w.maxHeld, 1);  // one block held at a time
    EXPECT_TRUE(w.direct.empty());

    // readUInt32 across the boundary.
    w.seek(0, kSeekBegin);
    EXPECT_EQ(w.readUInt32(), at(file, 8190) | at(file, 8191) << 8 | at(file, 8192) << 16 |
                                  std::uint32_t(at(file, 8193)) << 24);
    EXPECT_EQ(w.readUInt32(), at(file, 8194) | at(file, 8195) << 8 | at(file, 8196) << 16 |
                                  std::uint32_t(at(file, 8197)) << 24);
    EXPECT_EQ(w.tell(), 8);
}

TEST(BlockInputStream, SeeksInsideTheBlockAndOutside) {
    const std::string file = pattern(20000);
    StringBlocks s(file, 1000, 15000);
    EXPECT_EQ(s.readByte(), at(file, 1000));
    s.seek(3000, kSeekBegin);  // file offset 4000, same block
    s.seek(-500, kSeekCurrent);
    EXPECT_EQ(s.readByte(), at(file, 3500));
    EXPECT_EQ(s.blocks.size(), 1u);
    s.seek(0, kSeekCurrent);
    EXPECT_EQ(s.tell(), 2501);
    s.seek(-1, kSeekEnd);  // file offset 15999
    EXPECT_EQ(s.readByte(), at(file, 15999));
    EXPECT_EQ(s.blocks.back(), 12288);
    EXPECT_EQ(s.blocks.size(), 2u);

    // The end of the window is a valid target; beyond it is not.
    s.seek(0, kSeekEnd);
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(s.readByte(), -1);
    char b[4];
    EXPECT_EQ(s.read(b, 4), 0u);
    for (const auto& [offset, origin] :
         std::vector<std::pair<std::int64_t, std::int32_t>>{{-1, kSeekBegin},
                                                            {15001, kSeekBegin},
                                                            {1, kSeekEnd},
                                                            {-15001, kSeekCurrent},
                                                            {INT64_MAX, kSeekCurrent}}) {
        try {
            s.seek(offset, origin);
            ADD_FAILURE() << offset << " " << origin;
        } catch (const IOException& e) {
            EXPECT_EQ(text(e), u"File seek exception, file: blocks");
            EXPECT_EQ(e.errorCode(), -1);
        }
        EXPECT_EQ(s.tell(), 15000);
    }
    s.seek(-15000, kSeekCurrent);
    EXPECT_EQ(s.readByte(), at(file, 1000));

    s.close();
    EXPECT_EQ(s.size(), 0u);
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(s.readByte(), -1);
    EXPECT_EQ(s.read(b, 4), 0u);
    EXPECT_EQ(s.held, 0);
}

TEST(BlockInputStream, WithoutBlocksTheFileIsReadDirectly) {
    const std::string file = pattern(20000);
    StringBlocks s(file, 100, 10000);
    s.noBlocks = true;
    std::string out(5000, '\0');
    EXPECT_EQ(s.read(out.data(), 5000), 5000u);
    EXPECT_EQ(out, file.substr(100, 5000));
    EXPECT_EQ(s.readByte(), at(file, 5100));
    EXPECT_EQ(s.readUInt32(), at(file, 5101) | at(file, 5102) << 8 | at(file, 5103) << 16 |
                                  std::uint32_t(at(file, 5104)) << 24);
    EXPECT_EQ(s.tell(), 5005);
    // Cut at the end of the window.
    EXPECT_EQ(s.read(out.data(), 5000), 4995u);
    EXPECT_EQ(out.substr(0, 4995), file.substr(5105, 4995));
    EXPECT_EQ(s.readByte(), -1);
    EXPECT_EQ(s.direct.front(), (std::pair<std::int64_t, std::uint32_t>{100, 5000}));

    // Blocks come back: the stream uses them again.
    s.noBlocks = false;
    s.seek(0, kSeekBegin);
    EXPECT_EQ(s.readByte(), at(file, 100));
    const std::size_t directReads = s.direct.size();
    EXPECT_EQ(s.read(out.data(), 5000), 5000u);
    EXPECT_EQ(out, file.substr(101, 5000));
    EXPECT_EQ(s.direct.size(), directReads);

    // Blocks run out in the middle of a read: the read stops at the block;
    // the next one goes to the file.
    s.seek(0, kSeekBegin);
    EXPECT_EQ(s.readByte(), at(file, 100));
    s.noBlocks = true;
    EXPECT_EQ(s.read(out.data(), 5000), 3995u);
    EXPECT_EQ(s.read(out.data(), 10), 10u);
    EXPECT_EQ(out.substr(0, 10), file.substr(4096, 10));
}

TEST(BlockInputStream, AFileShorterThanTheStreamEndsTheReads) {
    const std::string file = pattern(5000);
    StringBlocks s(file, 0, 10000);
    std::string out(10000, '\0');
    EXPECT_EQ(s.read(out.data(), 10000), 5000u);
    EXPECT_EQ(out.substr(0, 5000), file);
    EXPECT_EQ(s.read(out.data(), 10000), 0u);
    EXPECT_EQ(s.readByte(), -1);
    EXPECT_EQ(s.tell(), 5000);
}

class CachedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Blocks of same-named files of earlier tests must not be served.
        Cache::instance().purge();
        reads = 0;
        FileCalls counting = systemFileCalls();
        counting.read = [](int handle, void* buffer, std::uint32_t count) {
            ++reads;
            return systemFileCalls().read(handle, buffer, count);
        };
        previous_ = setFileCalls(&counting);
    }
    void TearDown() override {
        setFileCalls(&previous_);
        Cache::instance().purge();
    }

    static inline int reads = 0;
    testing::TempDeviceRoot root_;

private:
    FileCalls previous_{};
};

TEST_F(CachedFileTest, TwoStreamsOfOnePathShareTheCachedBlocks) {
    const std::string data = pattern(10000);
    root_.writeFile("map.bin", data);
    FileSourceInputStream a(u"\\map.bin");
    EXPECT_EQ(a.size(), 10000u);
    EXPECT_EQ(std::u16string(a.name().c_str()), u"\\map.bin");
    a.seek(5000, kSeekBegin);
    EXPECT_EQ(a.readByte(), at(data, 5000));
    EXPECT_EQ(reads, 1);

    FileSourceInputStream b(u"\\map.bin");
    b.seek(4096, kSeekBegin);
    std::string out(4096, '\0');
    EXPECT_EQ(b.read(out.data(), 4096), 4096u);
    EXPECT_EQ(out, data.substr(4096, 4096));
    EXPECT_EQ(reads, 1);  // the block came from the cache
    EXPECT_EQ(b.read(out.data(), 4096), 1808u);
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(b.atEnd());
    EXPECT_EQ(b.readUInt32(), 0u);
}

TEST_F(CachedFileTest, ASubStreamOutlivesItsParent) {
    const std::string data = pattern(10000);
    root_.writeFile("map.bin", data);
    auto* parent = new FileSourceInputStream(u"\\map.bin");
    std::unique_ptr<InputStream> window(parent->subStream(8190, 100));
    ASSERT_NE(window, nullptr);
    std::unique_ptr<InputStream> rest(parent->subStream(9000, 0));
    EXPECT_EQ(rest->size(), 1000u);
    EXPECT_EQ(parent->subStream(10001, 0), nullptr);
    delete parent;

    std::string out(100, '\0');
    EXPECT_EQ(window->read(out.data(), 100), 100u);
    EXPECT_EQ(out, data.substr(8190, 100));
    window->seek(0, kSeekEnd);
    EXPECT_EQ(window->read(out.data(), 1), 0u);
    EXPECT_EQ(window->readByte(), -1);
    std::unique_ptr<InputStream> inner(window->subStream(10, 10));
    EXPECT_EQ(inner->readByte(), at(data, 8200));
    EXPECT_EQ(rest->readByte(), at(data, 9000));
}

TEST_F(CachedFileTest, MissingFiles) {
    try {
        FileSourceInputStream in(u"\\missing.bin");
        ADD_FAILURE() << "opened";
    } catch (const FileNotFoundException& e) {
        EXPECT_EQ(text(e), u"File \"\\missing.bin\" not found");
    }
    // The source itself never fails; a stream of a known length fails at its
    // first read, one up to the end at once.
    FileStreamSource source(u"\\missing.bin");
    EXPECT_EQ(std::u16string(source.name().c_str()), u"\\missing.bin");
    std::unique_ptr<InputStream> stream(source.openStream(0, 100));
    EXPECT_THROW(stream->readByte(), FileNotFoundException);
    EXPECT_THROW(source.openStream(0, 0), FileNotFoundException);
    EXPECT_THROW(source.size(), FileNotFoundException);
}

TEST_F(CachedFileTest, AFileSourceOpensOnFirstUseAndItsStreamsMoveApart) {
    const std::string data = pattern(9000);
    // Built before the file exists: nothing is opened yet.
    FileStreamSource source(u"\\late.bin");
    root_.writeFile("late.bin", data);
    EXPECT_EQ(std::u16string(source.path().c_str()), u"\\late.bin");
    EXPECT_EQ(source.refCount(), 1);
    EXPECT_EQ(source.size(), 9000u);

    std::unique_ptr<InputStream> a(source.openStream(100, 0));
    std::unique_ptr<InputStream> b(source.openStream(100, 0));
    EXPECT_EQ(a->size(), 8900u);
    a->seek(4000, kSeekBegin);
    EXPECT_EQ(a->readByte(), at(data, 4100));
    EXPECT_EQ(b->readByte(), at(data, 100));
    EXPECT_EQ(a->tell(), 4001);
    EXPECT_EQ(b->tell(), 1);

    // Seeks from the current position (0), the start (1) and the end (2)
    // of the window; its end is a valid target, a byte beyond is not.
    std::unique_ptr<InputStream> w(source.openStream(8990, 6));
    w->seek(2, kSeekCurrent);
    EXPECT_EQ(w->readByte(), at(data, 8992));
    w->seek(-1, kSeekEnd);
    EXPECT_EQ(w->readByte(), at(data, 8995));
    w->seek(6, kSeekBegin);
    EXPECT_TRUE(w->atEnd());
    for (auto [offset, origin] :
         {std::pair{7, kSeekBegin}, {1, kSeekEnd}, {1, kSeekCurrent}, {-7, kSeekEnd}}) {
        try {
            w->seek(offset, origin);
            ADD_FAILURE() << "seek " << offset << " from " << origin;
        } catch (const IOException& e) {
            EXPECT_EQ(text(e), u"File seek exception, file: \\late.bin");
        }
    }
    EXPECT_EQ(w->tell(), 6);
    // A 32-bit read at the window's end fills what is missing with zeros.
    w->seek(4, kSeekBegin);
    EXPECT_EQ(w->readUInt32(), at(data, 8994) | std::uint32_t(at(data, 8995)) << 8);

    // A clone is a source of its own on the same path.
    std::unique_ptr<StreamSource> copy(source.clone());
    auto* file = dynamic_cast<FileStreamSource*>(copy.get());
    ASSERT_NE(file, nullptr);
    EXPECT_NE(&file->entry(), &source.entry());
    EXPECT_EQ(file->refCount(), 1);
    std::unique_ptr<InputStream> c(copy->openStream(8999, 0));
    EXPECT_EQ(c->size(), 1u);
    EXPECT_EQ(c->readByte(), at(data, 8999));
    c.reset();
}

TEST_F(CachedFileTest, SourcesAndWindowsOfSources) {
    const std::string data = pattern(30000);
    root_.writeFile("atlas.bin", data);
    auto* file = new FileStreamSource(u"\\atlas.bin");
    EXPECT_EQ(file->size(), 30000u);
    {
        std::unique_ptr<InputStream> s(file->openStream(20000, 0));
        EXPECT_EQ(s->size(), 10000u);
        EXPECT_EQ(s->readByte(), at(data, 20000));
        EXPECT_THROW(file->openStream(30001, 0), IOException);
        // An offset from damaged data whose end lies beyond any file offset.
        EXPECT_THROW(file->openStream(0x7FFFFFFFFFFFFFF0ull, 0x100), IOException);
    }

    // A window that owns the file.
    FileSourceStream window(file, 10000, 0, true);
    EXPECT_EQ(window.size(), 20000u);
    EXPECT_EQ(std::u16string(window.name().c_str()), u"\\atlas.bin");
    {
        std::unique_ptr<InputStream> s(window.openStream(5000, 0));
        EXPECT_EQ(s->size(), 15000u);
        EXPECT_EQ(s->readByte(), at(data, 15000));
        std::unique_ptr<InputStream> t(window.openStream(5000, 10));
        EXPECT_EQ(t->size(), 10u);
        t->seek(-1, kSeekEnd);
        EXPECT_EQ(t->readByte(), at(data, 15009));
    }

    // Its clone owns a clone of the file; a window that does not own its
    // source clones into another window on the same source.
    std::unique_ptr<StreamSource> copy(window.clone());
    FileSourceStream inner(copy.get(), 100, 50, false);
    std::unique_ptr<StreamSource> innerCopy(inner.clone());
    EXPECT_EQ(innerCopy->size(), 50u);
    std::unique_ptr<InputStream> s(innerCopy->openStream(0, 0));
    EXPECT_EQ(s->readByte(), at(data, 10100));
    s.reset();
    innerCopy.reset();
}

}  // namespace
}  // namespace os
