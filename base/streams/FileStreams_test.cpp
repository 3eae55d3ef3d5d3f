/*
 * Checks file streams against a temporary device root, with the system's file calls routed through
 * wrappers that can be told to fail. The fixture installs the wrappers and a recording pause
 * before a test and puts the previous ones back afterwards, so a test only sets an error number,
 * runs a stream operation and checks the exception type, message and code. The error switches are
 * static state shared by the whole process, so a test that sets one must clear it before it
 * expects real calls again. Other tests check the resulting bytes, modes and positions, or use a
 * stand-alone reader that records its moves.
 */
#include "base/streams/FileStreams.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/streams/BlockCache.h"
#include "base/streams/CachedFileStreams.h"
#include "base/streams/FileCalls.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "platform/FileSystem.h"

namespace os {
namespace {

// Copies the message, so the comparison does not depend on how long the exception lives.
std::u16string text(const Exception& e) { return std::u16string(e.message()); }

// The system's file calls, made to fail on demand with a chosen device error.
struct Failures {
    // Zero lets the real call through; any other value is the device error that the call reports.
    static inline std::uint32_t open = 0;
    static inline std::uint32_t size = 0;
    static inline std::uint32_t read = 0;
    static inline std::uint32_t write = 0;
    // Counts down only while write holds an error: with 2, two writes pass and the third fails.
    // The count stays at or below zero after that, so later writes fail too.
    static inline int writesBeforeFailure = 0;
    static inline std::uint32_t flush = 0;
    static inline std::uint32_t close = 0;
    // Calls to close, including those made to fail.
    static inline int closes = 0;

    static int failOpen(const char* path, int flags, int mode) {
        // The comma expression records the error first and then yields -1, the result that the
        // streams take for a failed open. The real open is not called, so no handle exists and no
        // file is created or emptied.
        if (open) return platform::setLastFileError(open), -1;
        return systemFileCalls().open(path, flags, mode);
    }
    static bool failSize(int handle, std::uint64_t* out) {
        if (size) return platform::setLastFileError(size), false;
        return systemFileCalls().size(handle, out);
    }
    static std::int64_t failRead(int handle, void* buffer, std::uint32_t count) {
        if (read) return platform::setLastFileError(read), -1;
        return systemFileCalls().read(handle, buffer, count);
    }
    static std::int64_t failWrite(int handle, const void* buffer, std::uint32_t count) {
        // The real write is skipped on failure, so the file keeps exactly what earlier writes put
        // there.
        if (write && writesBeforeFailure-- <= 0) return platform::setLastFileError(write), -1;
        return systemFileCalls().write(handle, buffer, count);
    }
    static bool failFlush(int handle) {
        if (flush) return platform::setLastFileError(flush), false;
        return systemFileCalls().flush(handle);
    }
    static bool failClose(int handle) {
        ++closes;
        // The real close runs even when a failure is to be reported; otherwise each injected
        // failure would leak a handle. The error is set after it, so that the real call cannot
        // overwrite it.
        const bool ok = systemFileCalls().close(handle);
        if (close) return platform::setLastFileError(close), false;
        return ok;
    }
};

// Gives a test an empty device root, an empty block cache and wrapped file calls with no failure
// armed.
class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Blocks of same-named files of earlier tests must not be served.
        Cache::instance().purge();
        // The switches are static and outlive a test, so one left armed by an aborted test would
        // otherwise hit the next.
        Failures::open = Failures::size = Failures::read = Failures::write = 0;
        Failures::flush = Failures::close = 0;
        Failures::writesBeforeFailure = Failures::closes = 0;
        // The order must match the members of FileCalls, since the initialiser is positional. Seek
        // stays the system's own, as no test makes it fail.
        const FileCalls fake = {Failures::failOpen,     Failures::failRead, Failures::failWrite,
                                systemFileCalls().seek, Failures::failSize, Failures::failFlush,
                                Failures::failClose};
        previous_ = setFileCalls(&fake);
        pauses.clear();
        // The setter takes a plain function pointer, so the lambda can capture nothing; that is
        // why pauses is static. Recording in place of sleeping also spares the tests the two
        // seconds per missing path.
        previousPause_ = FileWriter::setOpenFailurePause([](std::uint32_t ms) { pauses.push_back(ms); });
    }
    // Runs before the members are destroyed, so the real file calls are back by the time root_
    // goes.
    void TearDown() override {
        setFileCalls(&previous_);
        FileWriter::setOpenFailurePause(previousPause_);
    }

    static inline std::vector<std::uint32_t> pauses;
    testing::TempDeviceRoot root_;

private:
    FileCalls previous_{};
    FileWriter::PauseFunction previousPause_ = nullptr;
};

// Eleven bytes are written, then patched: 'x' replaces the '2' at position 2, 'B' replaces the 'A'
// at position 10. That leaves the position at 11, and three back is 8.
TEST_F(FileStreamTest, WritesAndReadsBackWithSeeks) {
    {
        FileOutputStream out(u"\\data.bin", true);
        EXPECT_EQ(std::u16string(out.name().c_str()), u"\\data.bin");
        OutputStream::writeAll(out, "0123456789", 10);
        out.writeByte('A');
        EXPECT_EQ(out.tell(), 11);
        out.seek(2, kSeekBegin);
        out.writeByte('x');
        out.seek(-1, kSeekEnd);
        out.writeByte('B');
        out.seek(-3, kSeekCurrent);
        EXPECT_EQ(out.tell(), 8);
        out.close();
    }
    EXPECT_EQ(root_.readFile("data.bin"), "01x3456789B");

    FileInputStream in(u"\\data.bin");
    EXPECT_EQ(in.size(), 11u);
    EXPECT_EQ(std::u16string(in.name().c_str()), u"\\data.bin");
    char buffer[16] = {};
    EXPECT_EQ(in.read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "01x3");
    // The four bytes at position 4 are '4' to '7', 0x34 to 0x37, with the first one lowest in the
    // word.
    EXPECT_EQ(in.readUInt32(), 0x37363534u);
    EXPECT_EQ(in.tell(), 8);

    struct Case {
        std::int64_t offset;
        std::int32_t origin;
        // Position 11, the size itself, is a valid target; 12 and -1 are the first ones outside.
        // INT64_MAX added to 8 would overflow and must be refused as well, not wrap to a negative
        // position.
        std::int64_t expected;  // -1: throws, position unchanged
    };
    // From position 8 each time.
    const Case cases[] = {
        {2, 0, 10},         {3, 0, 11},  {4, 0, -1},  {-8, 0, 0},  {-9, 0, -1},  // from the current position
        {0, 1, 0},          {11, 1, 11}, {12, 1, -1}, {-1, 1, -1},               // from the beginning
        {0, 2, 11},         {-11, 2, 0}, {1, 2, -1},                             // from the end
        {1, 7, 9},  // unknown origins count from the position
        {INT64_MAX, 0, -1},
    };
    for (const Case& c : cases) {
        // Each case starts from 8 again, because the previous one has moved the stream or read a
        // byte.
        in.seek(8, kSeekBegin);
        if (c.expected < 0) {
            try {
                in.seek(c.offset, c.origin);
                ADD_FAILURE() << c.offset << " " << c.origin;
            } catch (const IOException& e) {
                EXPECT_EQ(text(e), u"File seek exception, class: \\data.bin");
                EXPECT_EQ(e.errorCode(), -1);
            }
            EXPECT_EQ(in.tell(), 8);
            // tell reports only the stream's own position; reading '8' shows that the reader
            // underneath was not moved by the refused seek either.
            EXPECT_EQ(in.readByte(), '8');
        } else {
            in.seek(c.offset, c.origin);
            EXPECT_EQ(in.tell(), c.expected) << c.offset << " " << c.origin;
            // Indexing stops at 10, since index 11 of the literal is its terminating zero and not
            // a byte of the file.
            const std::int32_t expectedByte = c.expected < 11 ? "01x3456789B"[c.expected] : -1;
            EXPECT_EQ(in.readByte(), expectedByte) << c.offset << " " << c.origin;
        }
    }

    // atEnd compares with the size; at the end read gives 0, readByte -1 and
    // readUInt32 0.
    in.seek(0, kSeekEnd);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.read(buffer, 4), 0u);
    EXPECT_EQ(in.readByte(), -1);
    EXPECT_EQ(in.readUInt32(), 0u);
    in.seek(-2, kSeekEnd);
    EXPECT_FALSE(in.atEnd());
    EXPECT_EQ(in.readUInt32(), 0x4239u);  // "9B", upper bytes 0
    EXPECT_TRUE(in.atEnd());
    // A file stream offers no sub-streams, not even an empty one.
    EXPECT_EQ(in.subStream(0, 0), nullptr);

    // A closed reader reports size 0 and is at its end.
    in.close();
    EXPECT_EQ(in.size(), 0u);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.read(buffer, 4), 0u);
}

TEST_F(FileStreamTest, OpenForWritingKeepsOrEmptiesTheFile) {
    root_.writeFile("keep.txt", "abcdef");
    {
        FileOutputStream out(u"\\keep.txt", false);
        EXPECT_EQ(out.tell(), 0);  // written from the start, not appended
        OutputStream::writeAll(out, "XY", 2);
    }
    EXPECT_EQ(root_.readFile("keep.txt"), "XYcdef");
    {
        FileOutputStream out(u"\\keep.txt", true);
        OutputStream::writeAll(out, "XY", 2);
    }
    EXPECT_EQ(root_.readFile("keep.txt"), "XY");
    {
        FileOutputStream out(u"\\keep.txt", false);
        out.seek(0, kSeekEnd);
        OutputStream::writeAll(out, "Z", 1);
    }
    EXPECT_EQ(root_.readFile("keep.txt"), "XYZ");

    // An exclusive open takes only a new name.
    EXPECT_THROW(FileOutputStream(u"\\keep.txt", true, true), IOException);
    // The call asked for truncation too, so this shows that a refused exclusive open does not
    // empty the file first.
    EXPECT_EQ(root_.readFile("keep.txt"), "XYZ");
    { FileOutputStream out(u"\\new.txt", true, true); }
    EXPECT_TRUE(root_.existsOnHost("new.txt"));
}

TEST_F(FileStreamTest, OwnerOnlyCreatesTheFileForItsOwnerAlone) {
    // With no umask to hide it, the mode is what the open asked for.
    const mode_t previousMask = ::umask(0);
    // When stat fails the lambda gives 07777, which equals none of the expected modes, so a
    // missing file fails the test.
    auto modeOf = [this](const std::string& name) {
        struct stat st {};
        return ::stat(root_.hostOf(name).c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    { FileOutputStream out(u"\\plain", true); }
    { FileOutputStream out(u"\\secret", true, true, true); }
    // Created beforehand with mode 0640, to tell a kept mode from one that the open would set. The
    // content "x" at the end shows that truncation still took place.
    root_.writeFile("existing", "abc");
    ::chmod(root_.hostOf("existing").c_str(), 0640);
    {
        FileOutputStream out(u"\\existing", true, false, true);
        OutputStream::writeAll(out, "x", 1);
    }
    ::umask(previousMask);
    // The umask belongs to the process and is restored before the checks. The modes were fixed
    // when the files were created, so this does not change them.
    EXPECT_EQ(modeOf("plain"), 0666u);
    EXPECT_EQ(modeOf("secret"), 0600u);
    EXPECT_EQ(modeOf("existing"), 0640u);
    EXPECT_EQ(root_.readFile("existing"), "x");
}

TEST_F(FileStreamTest, OpenFailuresForReading) {
    root_.writeFile("plain", "x");
    root_.makeFolder("folder");
    // Missing file, missing folder and a file used as a folder (error 3).
    for (const char16_t* path : {u"\\missing.bin", u"\\nowhere\\missing.bin", u"\\plain\\missing.bin"}) {
        try {
            FileInputStream in(path);
            ADD_FAILURE() << "opened";
        } catch (const FileNotFoundException& e) {
            // The not-found exception carries code -1 and no system error number, unlike the
            // general open failure below.
            EXPECT_EQ(text(e), u"File \"" + std::u16string(path) + u"\" not found");
            EXPECT_EQ(e.errorCode(), -1);
        }
    }
    // A folder is no file to read.
    try {
        // The specific type has to be caught first: it is an IOException as well, and the general
        // handler would hide it.
        FileInputStream in(u"\\folder");
        ADD_FAILURE() << "opened";
    } catch (const FileNotFoundException&) {
        ADD_FAILURE() << "not found";
    } catch (const IOException& e) {
        EXPECT_EQ(text(e), u"Couldn't open file, file: \\folder, errorcode: 5");
        EXPECT_EQ(e.errorCode(), 5);
    }
}

TEST_F(FileStreamTest, InjectedOpenReadAndSizeFailures) {
    root_.writeFile("f.bin", "abcdef");
    struct Case {
        std::uint32_t error;
        bool notFound;
    };
    // Only errors 2 and 3 become the not-found exception. 112 stays a plain open failure here,
    // although a write turns it into the out-of-space exception.
    for (const Case c : {Case{2, true}, Case{3, true}, Case{112, false}, Case{5, false}}) {
        Failures::open = c.error;
        try {
            FileReader reader(u"\\f.bin");
            ADD_FAILURE() << c.error;
        } catch (const FileNotFoundException& e) {
            EXPECT_TRUE(c.notFound) << c.error;
            EXPECT_EQ(text(e), u"File \"\\f.bin\" not found");
        } catch (const IOException& e) {
            EXPECT_FALSE(c.notFound) << c.error;
            EXPECT_EQ(text(e), u"Couldn't open file, file: \\f.bin, errorcode: " +
                                   std::u16string(String::fromUInt(c.error).c_str()));
            EXPECT_EQ(e.errorCode(), static_cast<std::int32_t>(c.error));
        }
    }
    Failures::open = 0;

    // The size cannot be read: the handle is closed and the open fails with
    // that error.
    Failures::size = 31;
    // The opens above may have closed nothing or something; counting starts afresh so that the 1
    // below belongs to this open alone.
    Failures::closes = 0;
    try {
        FileReader reader(u"\\f.bin");
        ADD_FAILURE() << "opened";
    } catch (const IOException& e) {
        EXPECT_EQ(text(e), u"Couldn't open file, file: \\f.bin, errorcode: 31");
        EXPECT_EQ(e.errorCode(), 31);
    }
    // A constructor that throws gets no destructor call, so it must close the handle itself, and
    // exactly once.
    EXPECT_EQ(Failures::closes, 1);
    Failures::size = 0;

    FileInputStream in(u"\\f.bin");
    EXPECT_EQ(in.readByte(), 'a');
    Failures::read = 112;
    try {
        in.readByte();
        ADD_FAILURE() << "read";
    } catch (const OutOfFreeSpaceIOException&) {
        ADD_FAILURE() << "a read failure is no full disk";
    } catch (const IOException& e) {
        EXPECT_EQ(text(e), u"File read exception, file: \\f.bin, errorcode: 112");
        EXPECT_EQ(e.errorCode(), 112);
    }
    // The failed read must not advance the position. The wrapper did not touch the handle either,
    // so once the error is cleared the next byte is 'b', with nothing skipped.
    EXPECT_EQ(in.tell(), 1);
    Failures::read = 0;
    EXPECT_EQ(in.readByte(), 'b');
}

TEST_F(FileStreamTest, OpenForWritingInAMissingFolderPausesThenThrows) {
    root_.writeFile("plain", "x");
    for (const char16_t* path : {u"\\nowhere\\out.bin", u"\\plain\\out.bin"}) {
        // Cleared for each path, so that the check below proves one pause per failed open and not
        // a sum.
        pauses.clear();
        try {
            FileOutputStream out(path, true);
            ADD_FAILURE() << "opened";
        } catch (const FileNotFoundException&) {
            ADD_FAILURE() << "the writer throws the plain exception";
        } catch (const IOException& e) {
            // Either error number is accepted for a missing path, but the message has to name the
            // same one as the exception's code.
            const std::u16string code = e.errorCode() == 2 ? u"2" : u"3";
            EXPECT_TRUE(e.errorCode() == 2 || e.errorCode() == 3) << e.errorCode();
            EXPECT_EQ(text(e),
                      u"Couldn't open file, file: " + std::u16string(path) + u", errorcode: " + code);
        }
        EXPECT_EQ(pauses, std::vector<std::uint32_t>{2000});
    }

    // Other failures throw at once.
    root_.makeFolder("folder");
    // The folder exists, so waiting for it to appear is pointless; the list must still be empty
    // after the failure.
    pauses.clear();
    try {
        FileOutputStream out(u"\\folder", true);
        ADD_FAILURE() << "opened";
    } catch (const IOException& e) {
        EXPECT_EQ(text(e), u"Couldn't open file, file: \\folder, errorcode: 5");
        EXPECT_EQ(e.errorCode(), 5);
    }
    EXPECT_TRUE(pauses.empty());
}

// The system's own refusal, not an injected one: past the file size limit a
// write takes what fits and then fails.  In a child, so that the limit and
// the ignored signal stay there.
TEST_F(FileStreamTest, AWriteTheSystemRefusesPartWayThrows) {
    auto run = [this] {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write return an error that the stream can turn into an exception.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        // Exit code 2 tells a limit that could not be set from a stream that behaved wrongly,
        // which gives 1.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
        static const char block[20000] = {};
        bool threw = false;
        try {
            FileOutputStream out(u"\\big", true);
            OutputStream::writeAll(out, block, sizeof block);
            // Closed explicitly inside the try, because a failure met in the destructor would be
            // swallowed and threw would stay false.
            out.close();
        } catch (const IOException&) {
            threw = true;
        }
        // _Exit runs no destructors and no TearDown, so the child leaves the fixture's clean-up to
        // the parent. Of the 20000 bytes exactly 4096 must have reached the file.
        std::_Exit(threw && root_.readFile("big").size() == 4096 ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(FileStreamTest, WriteFailuresByError) {
    struct Case {
        std::uint32_t error;
        bool outOfSpace;
    };
    // Four error numbers count as a full disk; the other two stand for the rest, which keep their
    // number in the message and the code.
    const Case cases[] = {{8, true}, {14, true}, {39, true}, {112, true}, {5, false}, {31, false}};
    // Expects the action to throw. The out-of-space type is caught first because it is also an
    // IOException, and it reports code -1 in place of the error.
    const auto check = [](const Case& c, const char* what, auto&& action) {
        try {
            action();
            ADD_FAILURE() << what << " " << c.error;
        } catch (const OutOfFreeSpaceIOException& e) {
            EXPECT_TRUE(c.outOfSpace) << what << " " << c.error;
            EXPECT_EQ(text(e), u"Out of free space for file [\\w.bin]");
            EXPECT_EQ(e.errorCode(), -1);
        } catch (const IOException& e) {
            EXPECT_FALSE(c.outOfSpace) << what << " " << c.error;
            EXPECT_EQ(text(e), u"File write exception, file: \\w.bin, errorcode: " +
                                   std::u16string(String::fromUInt(c.error).c_str()));
            EXPECT_EQ(e.errorCode(), static_cast<std::int32_t>(c.error));
        }
    };
    for (const Case& c : cases) {
        FileOutputStream out(u"\\w.bin", true);
        out.writeByte('a');
        Failures::write = c.error;
        check(c, "write", [&] { out.write("bc", 2); });
        check(c, "writeByte", [&] { out.writeByte('b'); });
        Failures::write = 0;
        // Write errors are cleared first, so the failure can come only from the flush. It is
        // reported with the same write message.
        Failures::flush = c.error;
        check(c, "flush", [&] { out.flush(); });
        // close: the handle goes even when the flush fails.
        Failures::closes = 0;
        check(c, "close", [&] { out.close(); });
        EXPECT_EQ(Failures::closes, 1);
        Failures::flush = 0;
        Failures::close = c.error;
        // Uses the writer directly, since FileOutputStream has no isOpen. With flush working
        // again, the error comes from closing the handle itself.
        FileWriter writer(u"\\w.bin", true);
        check(c, "close of the handle", [&] { writer.close(); });
        EXPECT_FALSE(writer.isOpen());
        Failures::close = 0;
    }

    // The destructors swallow what a failing close throws, still give the
    // handle back, and leave what was written whole.
    for (const Case& c : cases) {
        // Runs the same body with the flush failing and then with the close failing: six errors
        // times two, twelve runs. The error is armed only after the data is written, so the
        // destructor is the first to meet it.
        for (std::uint32_t* failure : {&Failures::flush, &Failures::close}) {
            Failures::closes = 0;
            {
                FileOutputStream out(u"\\w.bin", true);
                OutputStream::writeAll(out, "whole", 5);
                *failure = c.error;
            }
            *failure = 0;
            EXPECT_EQ(Failures::closes, 1) << c.error;
            EXPECT_EQ(root_.readFile("w.bin"), "whole") << c.error;
        }
    }
}

// A reader that counts how often it is moved.
class CountingReader : public AbstractFileReader {
public:
    // Pretends to hold 100 bytes, which gives seeks from the end a size to count from.
    CountingReader() : AbstractFileReader(String(u"counting")) { size_ = 100; }
    void close() override { size_ = 0; }
    // Claims to have read whatever was asked and leaves the buffer untouched, so a test may check
    // counts but not contents.
    std::uint32_t read(void*, std::uint32_t count) override { return count; }
    void seekTo(std::int64_t position) override { seeks.push_back(position); }
    std::int64_t tell() override { return -1; }

    std::vector<std::int64_t> seeks;
};

TEST(FileInputStream, MovesTheReaderOnlyToANewPosition) {
    // The stream owns the reader; the bare pointer serves only to look at the recorded moves while
    // the stream is alive.
    auto* reader = new CountingReader;
    FileInputStream in(reader);
    in.seek(0, kSeekBegin);
    in.seek(0, kSeekCurrent);
    EXPECT_TRUE(reader->seeks.empty());
    in.seek(40, kSeekBegin);
    in.seek(40, kSeekBegin);
    // 100 - 60 is 40, where the stream already stands, so this adds no move. The next one goes to
    // 90 and does.
    in.seek(-60, kSeekEnd);
    in.seek(-10, kSeekEnd);
    EXPECT_EQ(reader->seeks, (std::vector<std::int64_t>{40, 90}));
    std::uint8_t buffer[8];
    EXPECT_EQ(in.read(buffer, 8), 8u);
    // The position follows the bytes read, 90 + 8, without asking the reader, whose tell gives -1.
    EXPECT_EQ(in.tell(), 98);
    EXPECT_EQ(in.read(buffer, 0), 0u);
    EXPECT_EQ(in.tell(), 98);
}

TEST_F(FileStreamTest, FlushMakesTheBlockCacheForgetTheFile) {
    root_.writeFile("cached.bin", std::string(5000, 'a'));
    {
        // The inner scope ends this stream, so the later read goes through a new one and can get
        // the old 'a' only from the cache.
        FileSourceInputStream in(u"\\cached.bin");
        EXPECT_EQ(in.readByte(), 'a');  // the first block is now in the cache
    }
    {
        // Opened without truncation: one byte is replaced and the other 4999 stay 'a', which the
        // second read below relies on.
        FileOutputStream out(u"\\cached.bin", false);
        out.writeByte('b');
        // Unflushed changes may or may not be seen; after the flush they are.
        out.flush();
        // The writer is still open here, so it is the flush and not the close that makes the
        // change visible.
        FileSourceInputStream in(u"\\cached.bin");
        EXPECT_EQ(in.readByte(), 'b');
        EXPECT_EQ(in.readByte(), 'a');
    }
}

}  // namespace
}  // namespace os
