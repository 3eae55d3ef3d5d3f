#include "base/files/FileFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/testing/Printers.h"

namespace os {
namespace {

// Accepts streams whose first byte is its letter; counts calls and deaths.
class LetterDetector : public FileFormatDetector {
public:
    LetterDetector(char letter, std::vector<char>& asked, int& alive) : letter_(letter), asked_(asked), alive_(alive) {
        ++alive_;
    }
    ~LetterDetector() override { --alive_; }
    bool detect(InputStream* stream) override {
        asked_.push_back(letter_);
        if (!stream) return false;
        stream->seek(0, kSeekBegin);
        return stream->readByte() == letter_;
    }

private:
    char letter_;
    std::vector<char>& asked_;
    int& alive_;
};

class FileFormatListTest : public ::testing::Test {
protected:
    FileFormat* entry(const char16_t* extension, char letter) {
        return new FileFormat(TrText{u"Kind", nullptr}, String(u"*.") + String(extension), String(extension),
                              letter ? new LetterDetector(letter, asked_, alive_) : nullptr);
    }
    std::vector<char> asked_;
    int alive_ = 0;
};

TEST_F(FileFormatListTest, TheFirstAcceptingDetectorWinsAndEntriesWithoutOneAreSkipped) {
    FileFormatList list;
    list.add(entry(u"one", 'a'));
    list.add(entry(u"none", 0));
    list.add(entry(u"two", 'b'));
    list.add(entry(u"three", 'b'));
    ASSERT_EQ(list.count(), 4u);

    const char data[] = "b...";
    CMemoryInputStream stream(data, 4);
    EXPECT_EQ(list.detect(&stream), list.at(2));
    EXPECT_EQ(asked_, (std::vector<char>{'a', 'b'}));  // the last entry is never asked

    CMemoryInputStream other("z", 1);
    EXPECT_EQ(list.detect(&other), nullptr);
    EXPECT_EQ(list.detect(nullptr), nullptr);
    EXPECT_FALSE(list.at(1)->detect(&other));
}

TEST_F(FileFormatListTest, FindByExtensionIsExactAndIgnoresEntriesWithoutOne) {
    FileFormatList list;
    list.add(new FileFormat(TrText{nullptr, nullptr}, String(), String(), new LetterDetector('x', asked_, alive_)));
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
        FileFormat* found = list.findByExtension(String(c.extension));
        EXPECT_EQ(found, c.index < 0 ? nullptr : list.at(static_cast<std::uint32_t>(c.index)))
            << testing::toUtf8(c.extension);
    }
}

TEST_F(FileFormatListTest, TheListOwnsItsEntriesAndTheirDetectors) {
    {
        FileFormatList list;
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
