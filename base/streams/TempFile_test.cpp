/*
 * Takes temporary files through writing, reading and rewriting, and checks that they are gone once
 * the object is destroyed. Inner blocks end the object's life while a copy of its path remains for
 * the final check.
 */
#include "base/streams/TempFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/files/File.h"
#include "base/streams/BlockCache.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"

namespace os {
namespace {

TEST(TempFile, WrittenOnceReadBackAndRemoved) {
    testing::TempDeviceRoot root;
    Cache::instance().purge();
    root.makeFolder("work");
    // Together with the four bytes of the number this makes 100,004, so the writer must pass data
    // on before it is closed and the rest at openRead.
    const std::string big(100000, 'z');  // more than the write buffer
    Path path;
    {
        TempFile temp(Path(u"\\work"), String(u"idx"));
        path = temp.path();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(path.isUnder(String(u"\\work")));
        EXPECT_TRUE(path.fileName().startsWith(String(u"idx")));
        EXPECT_TRUE(File::exists(path));

        DataWriter& writer = temp.openWrite(true);
        // The repeated call must return the same writer and must not truncate the file again.
        EXPECT_EQ(&temp.openWrite(true), &writer);
        writer.writeU32(0x04030201u);
        writer.writeBytes(big.data(), static_cast<std::uint32_t>(big.size()));

        FileStreamSource& source = temp.openRead();
        EXPECT_EQ(&temp.openRead(), &source);
        EXPECT_EQ(source.size(), 100004u);
        std::unique_ptr<InputStream> in(source.openStream(0, 0));
        EXPECT_EQ(in->readUInt32(), 0x04030201u);
        in->seek(-1, kSeekEnd);
        EXPECT_EQ(in->readByte(), 'z');
        // The stream refers to the source, which the next openWrite deletes.
        in.reset();

        // Written again: the source goes, a new writer starts.
        DataWriter& again = temp.openWrite(true);
        again.writeU32(7);
        std::unique_ptr<InputStream> second(temp.openRead().openStream(0, 0));
        // Only the new number is left: truncation removed the 100,004 bytes, and no old cached
        // block may be returned.
        EXPECT_EQ(second->size(), 4u);
        EXPECT_EQ(second->readUInt32(), 7u);
    }
    EXPECT_FALSE(File::exists(path));
}

TEST(TempFile, RemovedEvenWhenNeverRead) {
    testing::TempDeviceRoot root;
    Path path;
    {
        TempFile temp(Path(u"\\"), String(u"t"));
        path = temp.path();
        // Destroyed while the writer is still open, so the destructor has to release the file
        // before removing it.
        temp.openWrite(false).writeU32(1);
    }
    EXPECT_FALSE(File::exists(path));
    // In a missing folder no file can be made; the constructor does not throw but leaves the path
    // empty, and the destructor then removes nothing.
    TempFile none(Path(u"\\missing"), String(u"t"));
    EXPECT_TRUE(none.path().isEmpty());
}

}  // namespace
}  // namespace os
