#include "base/files/FileFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/testing/Printers.h"

namespace os {
namespace {

// Accepts streams whose first byte is its letter; counts calls and deaths.
// It reads on from wherever the stream stands and leaves it past what it
// read, so the probe's rewind is what makes each answer independent.
class LetterDetector : public FormatDetector {
public:
    LetterDetector(char letter, std::vector<char>& asked, int& alive)
        : letter_(letter), asked_(asked), alive_(alive) {
        ++alive_;
    }
    ~LetterDetector() override { --alive_; }

protected:
    bool recognise(InputStream& stream) override {
        asked_.push_back(letter_);
        const bool first = stream.tell() == 0;
        return first && stream.readByte() == letter_;
    }

private:
    char letter_;
    std::vector<char>& asked_;
    int& alive_;
};

class FormatListTest : public ::testing::Test {
protected:
    FileFormat* entry(const char16_t* extension, char letter) {
        return new FileFormat(TrText{u"Kind", nullptr}, String(u"*.") + String(extension), String(extension),
                              letter ? new LetterDetector(letter, asked_, alive_) : nullptr);
    }
    std::vector<char> asked_;
    int alive_ = 0;
};

TEST_F(FormatListTest, TheFirstAcceptingDetectorWinsAndEntriesWithoutOneAreSkipped) {
    FormatList list;
    list.add(entry(u"one", 'a'));
    list.add(entry(u"none", 0));
    list.add(new FileType(TrText{u"Export only", nullptr}, String(u"*.b"), String(u"b")));
    list.add(entry(u"two", 'b'));
    list.add(entry(u"three", 'b'));
    ASSERT_EQ(list.count(), 5u);

    const char data[] = "b...";
    CMemoryInputStream stream(data, 4);
    EXPECT_EQ(list.detect(&stream), list.at(3));
    EXPECT_EQ(asked_, (std::vector<char>{'a', 'b'}));  // the last entry is never asked
    EXPECT_EQ(stream.tell(), 0);

    CMemoryInputStream other("z", 1);
    EXPECT_EQ(list.detect(&other), nullptr);
    EXPECT_EQ(list.detect(nullptr), nullptr);
    EXPECT_FALSE(list.at(1)->probe(&other));
    EXPECT_FALSE(list.at(2)->probe(&stream));
}

TEST_F(FormatListTest, AProbePutsTheStreamBackAtItsStartWhateverTheAnswer) {
    std::unique_ptr<FileFormat> format(entry(u"a", 'a'));
    const char data[] = "abcd";
    const struct {
        std::int64_t from;
        bool accepted;
    } cases[] = {
        {0, true},   // reads one byte and accepts
        {2, false},  // starts in the middle and refuses
        {4, false},  // starts at the end
    };
    for (const auto& c : cases) {
        CMemoryInputStream stream(data, 4);
        stream.seek(c.from, kSeekBegin);
        // Probing again after an answer gives the same answer: nothing is left
        // where the detector stopped.
        const bool first = format->probe(&stream);
        EXPECT_EQ(stream.tell(), 0) << c.from;
        EXPECT_EQ(format->probe(&stream), true) << c.from;
        EXPECT_EQ(stream.tell(), 0) << c.from;
        EXPECT_EQ(first, c.accepted) << c.from;
    }
    EXPECT_FALSE(format->detector()->probe(nullptr));
}

TEST_F(FormatListTest, FindByExtensionIsExactAndIgnoresEntriesWithoutOne) {
    FormatList list;
    list.add(new FileFormat(TrText{nullptr, nullptr}, String(), String(),
                            new LetterDetector('x', asked_, alive_)));
    list.add(entry(u"ym2", 'a'));
    list.add(entry(u"ym2", 'b'));
    list.add(entry(u"YTX", 'c'));
    const struct {
        const char16_t* extension;
        int index;
    } cases[] = {
        {u"ym2", 1}, {u"YM2", -1}, {u"YTX", 3}, {u"ytx", -1}, {u"", -1}, {u"ym", -1},
    };
    for (const auto& c : cases) {
        FileType* found = list.findByExtension(String(c.extension));
        EXPECT_EQ(found, c.index < 0 ? nullptr : list.at(static_cast<std::uint32_t>(c.index)))
            << testing::toUtf8(c.extension);
    }
}

TEST_F(FormatListTest, TheListOwnsItsEntriesAndTheirDetectors) {
    {
        FormatList list;
        list.add(entry(u"a", 'a'));
        list.add(entry(u"b", 'b'));
        list.add(nullptr);  // nothing to keep
        EXPECT_EQ(list.count(), 2u);
        EXPECT_EQ(alive_, 2);
        EXPECT_EQ(list.at(0)->mask(), String(u"*.a"));
        EXPECT_EQ(os::String(list.at(0)->displayName().text), String(u"Kind"));
    }
    EXPECT_EQ(alive_, 0);
}

}  // namespace
}  // namespace os
