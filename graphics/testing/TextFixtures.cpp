/*
 * Supplies text tests with awkward strings and with real font data. The strings are built once and
 * shared by reference. A font file is read whole into a stream that owns its bytes, and a font
 * cache is made only when both the regular and the bold file could be read.
 */
#include "graphics/testing/TextFixtures.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "base/streams/MemoryStreams.h"
#include "graphics/text/FontCache.h"

namespace graphics {

namespace testing {

namespace {

// Counts repeats, not code units: the three-unit "ab " gives 300,000 units, while the halved CR LF
// pairs give 100,000 and the Arabic triples 99,999.
constexpr std::size_t kLong = 100000;

std::u16string repeated(const std::u16string& chunk, std::size_t times) {
    std::u16string text;
    text.reserve(chunk.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += chunk;
    return text;
}

std::vector<HostileText> makeHostileTexts() {
    std::vector<HostileText> texts;
    texts.push_back({"empty", u""});
    // The length is given because a plain literal would end at its leading zero and leave an empty
    // string.
    texts.push_back({"zero first", std::u16string(u"\0abc", 4)});
    // The literal is split so that the b is not read as one more hex digit of the escape.
    texts.push_back({"lone high surrogate",
                     u"a\xD800"
                     u"b"});
    texts.push_back({"lone low surrogate",
                     u"a\xDC00"
                     u"b"});
    texts.push_back({"reversed surrogates",
                     u"a\xDC00\xD800"
                     u"b"});
    std::u16string controls;
    for (char16_t c = 0; c < 32; ++c) controls += c;
    texts.push_back({"controls", controls});
    texts.push_back({"long letters", repeated(u"a", kLong)});
    texts.push_back({"long words", repeated(u"ab ", kLong)});
    texts.push_back({"long controls", repeated(u"\x0001", kLong)});
    texts.push_back({"long line feeds", repeated(u"\n", kLong)});
    texts.push_back({"long CR LF", repeated(u"\r\n", kLong / 2)});
    texts.push_back({"long soft hyphens", repeated(u"\x00AD", kLong)});
    texts.push_back({"long markers", repeated(u"\xE000", kLong)});
    texts.push_back({"long Arabic", repeated(u"\x0628\x0644\x0627", kLong / 3)});
    std::u16string every;
    every.reserve(0xFFFF);
    // The counter is wider than a code unit: a char16_t would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (std::uint32_t c = 1; c <= 0xFFFF; ++c) every += static_cast<char16_t>(c);
    texts.push_back({"every code unit", every});
    return texts;
}

// Keeps the bytes it reads.
class OwnedBytesStream final : public os::CMemoryInputStream {
public:
    explicit OwnedBytesStream(std::vector<std::uint8_t> bytes)
        : os::CMemoryInputStream(nullptr, 0), bytes_(std::move(bytes)) {
        // The base is constructed before bytes_, so it starts empty and is pointed at the bytes
        // once the member holds them.
        reset(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

const std::vector<HostileText>& hostileTexts() {
    static const std::vector<HostileText> texts = makeHostileTexts();
    return texts;
}

std::string dejaVuSansPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

std::string dejaVuSansBoldPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

std::unique_ptr<os::InputStream> fontFileStream(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return nullptr;
    std::ostringstream read;
    read << file.rdbuf();
    // Only a read error counts as failure here; an empty file gives a stream of size 0.
    if (file.bad()) return nullptr;
    const std::string text = read.str();
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return std::make_unique<OwnedBytesStream>(std::move(bytes));
}

std::unique_ptr<FontCache> dejaVuCache() {
    auto regular = fontFileStream(dejaVuSansPath());
    auto bold = fontFileStream(dejaVuSansBoldPath());
    // Both are tested before either is released, so when one is missing the other is still freed
    // by its unique_ptr.
    if (!regular || !bold) return nullptr;
    return std::make_unique<FontCache>(regular.release(), bold.release());
}

}  // namespace testing

}  // namespace graphics
