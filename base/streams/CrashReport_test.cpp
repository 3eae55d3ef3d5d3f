/*
 * Checks the crash text, the filter, the error log and the signal handlers from end to end. Tests
 * that write the log do so in a forked child, which ends by exit or by the signal; the parent then
 * reads the file from the shared temporary folder and matches it as a whole against a pattern. The
 * fault tests cause real faults on a worker thread, so that both the report and the way the
 * process dies are seen. The remaining tests call the functions directly.
 */
#include "base/streams/CrashReport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "base/streams/ErrorLog.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempFolder.h"
#include "base/text/String.h"
#include "platform/FaultSignals.h"
#include "platform/FileSystem.h"

namespace os {
namespace {

// Formats with the two given parameter words and zeros in the rest, and checks that the returned
// length points at the terminator.
std::u16string crashText(std::uint32_t code, std::uintptr_t address, std::uintptr_t word0,
                         std::uintptr_t word1, std::uintptr_t handler) {
    std::uintptr_t information[ExceptionRecord::kMaxParameters] = {word0, word1};
    char16_t out[kCrashTextSize];
    const std::uint32_t n = formatCrashText(out, code, address, information, handler);
    EXPECT_EQ(out[n], 0);
    return std::u16string(out, n);
}

TEST(CrashText, GoldenTexts) {
    // Only what varies is listed; the loop below gives all cases the address 0x401a2c, the second
    // word 0x10 and the handler 0xbadf00d. The last two are padded to 8 digits, as 00000010 and
    // 0badf00d.
    struct Case {
        std::uint32_t code;
        std::uintptr_t word0;
        const char16_t* expected;
    };
    const Case cases[] = {
        {0xC0000005u, 0,
         u"Instruction at [0x0x401a2c] \nreads from \ninvalid address [0x00000010]. \nHandler: [0x0badf00d]. "
         u"\n(Build 1.0.0)"},
        {0xC0000005u, 1,
         u"Instruction at [0x0x401a2c] \nwrites to \ninvalid address [0x00000010]. \nHandler: [0x0badf00d]. "
         u"\n(Build 1.0.0)"},
        {0xC0000005u, 2,
         u"Instruction at [0x0x401a2c] \nwrites to \ninvalid address [0x00000010]. \nHandler: [0x0badf00d]. "
         u"\n(Build 1.0.0)"},
        {0x80000002u, 0,
         u"Instruction at [0x0x401a2c] \ncaused datatype misalignment. \nHandler: [0x0badf00d]. \n(Build "
         u"1.0.0)"},
        {0xC000001Du, 0,
         u"Instruction at [0x0x401a2c] \ncaused illegal instruction. \nHandler: [0x0badf00d]. \n(Build "
         u"1.0.0)"},
        {0xC000008Cu, 0,
         u"Instruction at [0x0x401a2c] \ncaused array bounds exceeded. \nHandler: [0x0badf00d]. \n(Build "
         u"1.0.0)"},
        {0xC000008Eu, 0,
         u"Instruction at [0x0x401a2c] \ncaused divide by zero (floating-point). \nHandler: [0x0badf00d]. "
         u"\n(Build 1.0.0)"},
        {0xC0000094u, 0,
         u"Instruction at [0x0x401a2c] \ncaused divide by zero (integer). \nHandler: [0x0badf00d]. \n(Build "
         u"1.0.0)"},
        {0xC0000096u, 0,
         u"Instruction at [0x0x401a2c] \ncaused privileged instruction. \nHandler: [0x0badf00d]. \n(Build "
         u"1.0.0)"},
        {0xC00000FDu, 0,
         u"Instruction at [0x0x401a2c] \ncaused stack overlow. \nHandler: [0x0badf00d]. \n(Build 1.0.0)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crashText(c.code, 0x401a2c, c.word0, 0x10, 0xbadf00d), c.expected) << std::hex << c.code;

    // 64-bit addresses are printed in full.
    EXPECT_EQ(
        crashText(0xC0000005u, 0x7f0011223344, 0, 0x7ffe00001000, 0x55aa00112233),
        u"Instruction at [0x0x7f0011223344] \nreads from \ninvalid address [0x7ffe00001000]. \nHandler: "
        u"[0x55aa00112233]. \n(Build 1.0.0)");
}

TEST(CrashText, FilterTranslatesExactlyTheKnownCodes) {
    struct Case {
        std::uint32_t code;
        std::uint32_t parameterCount;
        bool translated;
    };
    // An access violation needs at least 2 words, so counts of 1 and 0 are refused; the other
    // known codes pass with none.
    const Case cases[] = {
        {0xC0000005u, 2, true},  {0xC0000005u, 15, true}, {0xC0000005u, 1, false}, {0xC0000005u, 0, false},
        {0x80000002u, 0, true},  {0xC000001Du, 0, true},  {0xC000008Cu, 0, true},  {0xC000008Eu, 0, true},
        {0xC0000094u, 0, true},  {0xC0000096u, 0, true},  {0xC00000FDu, 0, true},  {0xC0000095u, 0, false},
        {0xC0000091u, 2, false}, {0x80000003u, 0, false}, {0u, 0, false},
    };
    for (const Case& c : cases) {
        ExceptionRecord record;
        record.code = c.code;
        record.address = 0x2000;
        record.parameterCount = c.parameterCount;
        // Both words are filled in whatever the count says, so the count alone decides.
        record.parameters[0] = 1;
        record.parameters[1] = 0x30;
        if (!c.translated) {
            EXPECT_EQ(sehFilter(record, nullptr, 0), 0) << std::hex << c.code;
            continue;
        }
        try {
            // The null reporter must come back as the default one, and the 5 as the user value.
            sehFilter(record, nullptr, 5);
            ADD_FAILURE() << "not thrown: " << std::hex << c.code;
        } catch (const Exception& base) {
            // Caught as the base class and cast back, which shows that guards for Exception see
            // these faults too.
            const auto* e = dynamic_cast<const ESEH*>(&base);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->code(), c.code);
            EXPECT_EQ(e->address(), 0x2000u);
            EXPECT_EQ(e->handlerAddress(), sehFilterAddress());
            EXPECT_EQ(e->userValue(), 5u);
            EXPECT_EQ(e->reporter(), &defaultShowException);
        }
    }
}

// A reporter is a plain function pointer and carries no state, so what it receives is kept in
// static members.
struct Reported {
    static inline std::u16string text;
    static inline std::uintptr_t userValue = 0;
    static int report(const String& t, std::uintptr_t value) {
        // Copies the text, because the String belongs to the caller.
        text.assign(t.c_str(), t.length());
        userValue = value;
        // A value that the default reporter does not return, to show that the result is passed
        // through.
        return 42;
    }
};

TEST(CrashText, FormatStructuredExceptionHandsTheTextToTheReporter) {
    ExceptionRecord record;
    record.code = 0xC0000005u;
    record.address = 0x10;
    record.parameterCount = 2;
    record.parameters[0] = 1;
    record.parameters[1] = 0x20;
    try {
        sehFilter(record, &Reported::report, 1234);
    } catch (const ESEH& e) {
        EXPECT_EQ(formatStructuredException(e), 42);
        // A copy must keep the reporter and everything the text is made from.
        ESEH copy(e);
        EXPECT_EQ(formatStructuredException(copy), 42);
    }
    // Also fails if the filter did not throw, since the value would still be 0.
    EXPECT_EQ(Reported::userValue, 1234u);
    char16_t expected[kCrashTextSize];
    formatCrashText(expected, 0xC0000005u, 0x10, record.parameters, sehFilterAddress());
    // Compares up to the terminator that formatCrashText wrote.
    EXPECT_EQ(Reported::text, expected);
    EXPECT_NE(Reported::text.find(u"writes to \ninvalid address [0x00000020]"), std::u16string::npos);
}

// --- The error log ---------------------------------------------------------------

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// UTF-16LE bytes to text; ASCII only, which is all these entries hold.
std::string fromUtf16Le(const std::string& bytes) {
    std::string out;
    // Takes whole pairs only; an odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first: 0x41 0x00 gives 0x0041, the letter A. The casts keep bytes
        // above 127 from turning negative.
        const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1])
                                                                         << 8;
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return out;
}

const std::string kSeparator = "-----------------------\r\n";
const std::string kStamp = R"(\*\* \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\r\n)";

// An entry is a line of 23 dashes, the text, the tag and the time stamp, each ended by CR LF. Both
// arguments are regular expressions, so brackets and dots in them must be escaped.
std::string entryPattern(const std::string& textPattern, const std::string& tagPattern) {
    return "-{23}\r\n" + textPattern + "\r\n" + tagPattern + "\r\n" + kStamp;
}

// The log is opened once per run and kept: every scenario runs in a child
// (forked, so that it writes into this fixture's folder).
class ErrorLogTest : public ::testing::Test {
protected:
    // An empty path means that there is no folder to write into, so the test stops here.
    void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
    std::string logFile() const { return folder_.hostOf("ov_error_log.txt"); }

    testing::TempFolder folder_{"errorlog"};
};

TEST_F(ErrorLogTest, EmptyFileGetsTheMarkOnceAndEntriesAppend) {
    // The exit at the end of the block is needed: a child that ran past it would count as a failed
    // death test.
    EXPECT_EXIT(
        {
            platform::setDeviceRoot(folder_.path().c_str());
            writeErrorLog(String(u"first text"), u"tag %d", 17);
            writeErrorLog(String(u"second\r\nline"), u"_DefaultShowException");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string bytes = fileBytes(logFile());
    // Guards the substr(2) below, which throws on a shorter string.
    ASSERT_GE(bytes.size(), 2u);
    // The UTF-16LE byte order mark.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::string text = fromUtf16Le(bytes.substr(2));
    EXPECT_TRUE(std::regex_match(text, std::regex(entryPattern("first text", "tag 17") +
                                                  entryPattern("second\r\nline", "_DefaultShowException"))))
        << text;
    // The time stamp is local time, written as "** yyyy-mm-dd hh:mm:ss".
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char year[24];
    // Only the year is compared, because the clock has moved on since the entry was written.
    std::snprintf(year, sizeof year, "** %d-", local.tm_year + 1900);
    EXPECT_NE(text.find(year), std::string::npos);

    // A second run appends to the non-empty file without another mark.
    EXPECT_EXIT(
        {
            platform::setDeviceRoot(folder_.path().c_str());
            writeErrorLog(String(u"third"), u"%ls", u"0123456789012345678901234567890123456789");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string after = fileBytes(logFile());
    // The earlier bytes must be unchanged, so that the rest is exactly the new entry.
    ASSERT_EQ(after.substr(0, bytes.size()), bytes);
    const std::string added = fromUtf16Le(after.substr(bytes.size()));
    // The tag line is cut to 31 characters.
    EXPECT_TRUE(std::regex_match(added, std::regex(entryPattern("third", "0123456789012345678901234567890"))))
        << added;
}

TEST_F(ErrorLogTest, FileWithoutMarkIsAppendedToAsItIs) {
    { std::ofstream(logFile(), std::ios::binary) << "x"; }  // one odd byte, no mark
    EXPECT_EXIT(
        {
            platform::setDeviceRoot(folder_.path().c_str());
            writeErrorLog(String(u"t"), u"g");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string bytes = fileBytes(logFile());
    ASSERT_GT(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 'x');
    // The entry starts right after the odd byte, at offset 1, with no mark and no padding. The
    // length 4 is needed because the literal holds zero bytes.
    EXPECT_EQ(bytes.substr(1, 4), std::string("-\0-\0", 4));
}

// A log that cannot be opened loses its entries quietly; the caller goes on.
TEST_F(ErrorLogTest, UnopenableLogLosesTheEntryQuietly) {
    // A folder that does not exist, so the log file cannot be created in it.
    const std::string missing = folder_.path() + "/no-such-folder";
    EXPECT_EXIT(
        {
            platform::setDeviceRoot(missing.c_str());
            writeErrorLog(String(u"lost"), u"tag");
            writeErrorLog(String(u"lost again"), u"tag");
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
    // The log does not create the folder on its own.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ErrorLogTest, DefaultReporterLogsWithItsTag) {
    EXPECT_EXIT(
        {
            platform::setDeviceRoot(folder_.path().c_str());
            ExceptionRecord record;
            record.code = 0xC0000094u;
            record.address = 0x1000;
            try {
                sehFilter(record, nullptr, 0);
            } catch (const ESEH& e) {
                // No application exists in this child, so the text goes to stderr, where the
                // parent matches its first lines.
                formatStructuredException(e);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "Internal error.\nInstruction at");
    // Skips the two bytes of the mark.
    const std::string text = fromUtf16Le(fileBytes(logFile()).substr(2));
    EXPECT_TRUE(std::regex_match(
        text,
        std::regex(entryPattern(
            R"(Instruction at \[0x0x1000\] \ncaused divide by zero \(integer\)\. \nHandler: \[0x[0-9a-f]{8,}\]\. \n\(Build 1\.0\.0\))",
            "_DefaultShowException"))))
        << text;
}

// The parent cannot see a failed check made in the child, so the result travels in the exit code:
// 0 only if there was one box and it starts with the expected text.
TEST_F(ErrorLogTest, DefaultReporterShowsTheApplicationsErrorBox) {
    EXPECT_EXIT(
        {
            platform::setDeviceRoot(folder_.path().c_str());
            testing::FakeApplication application;
            ExceptionRecord record;
            record.code = 0xC0000094u;
            record.address = 0x1000;
            try {
                sehFilter(record, nullptr, 0);
            } catch (const ESEH& e) {
                formatStructuredException(e);
            }
            const auto boxes = application.errorBoxes();
            const bool shown =
                boxes.size() == 1 &&
                boxes[0].rfind(u"Internal error.\nInstruction at [0x0x1000] \ncaused divide by zero", 0) == 0;
            std::exit(shown ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ErrorLogTime, CivilTimeMatchesTheCalendar) {
    // The samples lie at edges: both sides of the epoch and of a day's end, the leap day of 2000,
    // the last second before the leap day of 2024, and the first second of 2100. Negative values
    // need rounding down: -1 is 23:59:59 on 1969-12-31, not a time on day 0.
    const std::int64_t samples[] = {0,          59,         86399, 86400,  951782400 /* 2000-02-29 */,
                                    1709164799, 4102444800, -1,    -86401, 253402300799};
    for (std::int64_t s : samples) {
        const std::time_t t = static_cast<std::time_t>(s);
        std::tm utc{};
        // The C library's UTC calendar is the reference. Its years count from 1900 and its months
        // from 0, hence the additions below.
        gmtime_r(&t, &utc);
        const detail::LogTime c = detail::civilTime(s);
        EXPECT_EQ(c.year, utc.tm_year + 1900) << s;
        EXPECT_EQ(c.month, utc.tm_mon + 1) << s;
        EXPECT_EQ(c.day, utc.tm_mday) << s;
        EXPECT_EQ(c.hour, utc.tm_hour) << s;
        EXPECT_EQ(c.minute, utc.tm_min) << s;
        EXPECT_EQ(c.second, utc.tm_sec) << s;
    }
}

// --- Hardware faults ---------------------------------------------------------------

int gSink;
// Volatile, so that the compiler cannot assume its value and must treat the recursion as one that
// may end.
volatile bool gStopRecursion = false;

// Address 0x10 lies in the lowest page, which is normally not mapped. Volatile keeps the store
// from being dropped.
__attribute__((noinline)) void writeThroughBadPointer() {
    volatile int* p = reinterpret_cast<volatile int*>(std::uintptr_t{0x10});
    *p = 1;
}

// Uses 0x18, so that its log text differs from the write case in the address as well as in the
// verb.
__attribute__((noinline)) void readThroughBadPointer() {
    volatile int* p = reinterpret_cast<volatile int*>(std::uintptr_t{0x18});
    gSink = *p;
}

__attribute__((noinline)) void divideByZero() {
    // In assembly, so that the sanitizer's own check does not catch it first.
    int quotient = 7, zero = 0;
    // cltd extends the sign of eax into edx, and idivl divides the pair by zero, which the
    // processor reports as a fault. This needs an x86 processor.
    asm volatile("cltd\n\tidivl %1" : "+a"(quotient) : "r"(zero) : "edx", "cc");
    gSink = quotient;
}

__attribute__((noinline)) int recurse(int depth) {
    // Each level takes at least 512 bytes, so a stack of 1 MiB is used up within 2048 levels.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (gStopRecursion) return 0;
    // The addition after the call keeps the frame in use, so that the call cannot become a jump
    // that needs no new frame.
    return recurse(depth + 1) + frame[0];
}

void overflowTheStack() { gSink = recurse(0); }

// Maps one page of a file and then cuts the file to nothing. The mapping stays, but a read beyond
// the end of the file raises SIGBUS.
void busError() {
    char name[] = "/tmp/orvalis-bus-XXXXXX";
    const int fd = mkstemp(name);
    // The file loses its name at once and lives on through the descriptor alone.
    unlink(name);
    // Returns without a fault if the setup fails; the child then exits with 0 and the test reports
    // it.
    if (fd < 0 || ftruncate(fd, 4096) != 0) return;
    auto* p = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    if (p == MAP_FAILED || ftruncate(fd, 0) != 0) return;
    gSink = p[0];
}

// Runs the fault on a worker thread with a stack of its own, as the
// program's threads run.
void faultOnWorker(void (*fault)()) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 1 MiB, which gives the overflow case a known and small stack to fill.
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    pthread_create(
        &thread, &attr,
        [](void* f) -> void* {
            // Must run on the thread that will fault, because an alternate signal stack belongs to
            // a single thread.
            prepareThreadForFaults();
            reinterpret_cast<void (*)()>(f)();
            return nullptr;
        },
        reinterpret_cast<void*>(fault));
    // Returns only if the fault did not end the process.
    pthread_join(thread, nullptr);
}

TEST_F(ErrorLogTest, FaultOnAWorkerThreadIsLoggedAndEndsTheProcess) {
    struct Case {
        const char* name;
        void (*fault)();
        int signal;
        // A pattern, not a fixed text: the instruction and handler addresses change with each
        // build and load. The bad address is fixed, as 0x10 or 0x18.
        const char* textPattern;
    };
    // The write and the stack case die by the same signal, so only the text shows that they were
    // told apart.
    const Case cases[] = {
        {"write", writeThroughBadPointer, SIGSEGV,
         R"(Instruction at \[0x0x[0-9a-f]+\] \nwrites to \ninvalid address \[0x00000010\]\. \nHandler: \[0x[0-9a-f]{8,}\]\. \n\(Build 1\.0\.0\))"},
        {"read", readThroughBadPointer, SIGSEGV,
         R"(Instruction at \[0x0x[0-9a-f]+\] \nreads from \ninvalid address \[0x00000018\]\. \nHandler: \[0x[0-9a-f]{8,}\]\. \n\(Build 1\.0\.0\))"},
        {"divide", divideByZero, SIGFPE,
         R"(Instruction at \[0x0x[0-9a-f]+\] \ncaused divide by zero \(integer\)\. \nHandler: \[0x[0-9a-f]{8,}\]\. \n\(Build 1\.0\.0\))"},
        {"stack", overflowTheStack, SIGSEGV,
         R"(Instruction at \[0x0x[0-9a-f]+\] \ncaused stack overlow\. \nHandler: \[0x[0-9a-f]{8,}\]\. \n\(Build 1\.0\.0\))"},
        {"bus", busError, SIGBUS,
         R"(Instruction at \[0x0x[0-9a-f]+\] \ncaused datatype misalignment\. \nHandler: \[0x[0-9a-f]{8,}\]\. \n\(Build 1\.0\.0\))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must start without a log, because the match below allows exactly one entry.
        std::filesystem::remove(logFile());
        // The device root is set before the handlers are installed, since installing them fixes
        // the path of the log. The process must still die by the original signal after the report.
        EXPECT_EXIT(
            {
                platform::setDeviceRoot(folder_.path().c_str());
                installFaultHandlers();
                faultOnWorker(c.fault);
                std::exit(0);
            },
            ::testing::KilledBySignal(c.signal), "Internal error.\nInstruction at");
        const std::string bytes = fileBytes(logFile());
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        const std::string text = fromUtf16Le(bytes.substr(2));
        EXPECT_TRUE(std::regex_match(text, std::regex(entryPattern(c.textPattern, "_DefaultShowException"))))
            << text;
    }
}

TEST(FaultRecord, SignalsMapToTheDeviceCodes) {
    struct Case {
        int signal, code;
        std::uint32_t expected;
    };
    // The integer overflow gets a code that isReportedException refuses, so such a fault is mapped
    // but no text is written for it.
    const Case cases[] = {
        {SIGBUS, BUS_ADRALN, 0x80000002u}, {SIGILL, ILL_ILLOPC, 0xC000001Du},
        {SIGILL, ILL_PRVOPC, 0xC0000096u}, {SIGFPE, FPE_INTDIV, 0xC0000094u},
        {SIGFPE, FPE_FLTDIV, 0xC000008Eu}, {SIGFPE, FPE_INTOVF, 0xC0000095u},
        {SIGFPE, FPE_FLTSUB, 0xC000008Cu}, {SIGSEGV, SEGV_MAPERR, 0xC0000005u},
    };
    // Its address stands in for the faulting address and is looked for in parameters[1] below.
    int local = 0;
    for (const Case& c : cases) {
        const platform::FaultRecord r = platform::faultRecordFromSignal(c.signal, c.code, &local, nullptr);
        EXPECT_EQ(r.code, c.expected) << c.signal << "/" << c.code;
    }
    const platform::FaultRecord av = platform::faultRecordFromSignal(SIGSEGV, SEGV_MAPERR, &local, nullptr);
    // Two words are what the filter demands of an access violation; with fewer, the fault would go
    // unreported.
    EXPECT_EQ(av.parameterCount, 2u);
    EXPECT_EQ(av.parameters[1], reinterpret_cast<std::uintptr_t>(&local));
}

}  // namespace
}  // namespace os
