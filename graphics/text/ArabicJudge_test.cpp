// Our letter forms beside another shaper's, Debian's python3-arabic-reshaper,
// on Arabic and Persian words and sentences.  Where the two differ our table's
// rules hold: every difference is listed with its reason, an unlisted one fails
// and so does a listed one that no longer occurs.
#include "graphics/text/ArabicLetters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"

namespace graphics {
namespace {

// Debian's module is installed for Debian's interpreter; a python3 found
// earlier on PATH may be another build that cannot import it.
constexpr const char* kPython = "/usr/bin/python3";

// Ligatures off: we draw one glyph per code, so a lam-alef ligature would
// shift every later unit.  Harakat kept, so both outputs keep the input length.
constexpr const char* kScript = R"(import sys
try:
    from arabic_reshaper import ArabicReshaper
except ImportError:
    sys.stderr.write("python3-arabic-reshaper is not installed; scripts/setup.sh installs it\n")
    sys.exit(3)
reshaper = ArabicReshaper(configuration={'delete_harakat': False, 'support_ligatures': False})
with open(sys.argv[1], encoding='utf-8') as source, open(sys.argv[2], 'w') as out:
    for line in source.read().split('\n')[:-1]:
        out.write(' '.join('%04X' % ord(c) for c in reshaper.reshape(line)) + '\n')
)";

// Why our forms differ from the judge's.
constexpr const char* kFarsiYeh =
    "Farsi yeh takes the forms of alef maksura and yeh in our table, not the Farsi yeh forms";
// In the word for "one", keheh follows yeh and ends the word, so we give 0xFEDA where the judge
// gives 0xFB8F.
constexpr const char* kKeheh = "keheh takes the Arabic kaf forms in our table, not the keheh forms";
// Before a beh this gives 0xFEF3, where the judge has 0xFBE8.
constexpr const char* kAlefMaksura =
    "alef maksura shares the Farsi yeh row, so it joins with yeh's initial and medial forms, not "
    "with its own";
// A meem with a fatha after it sees no letter on either side and comes out isolated, 0xFEE1, where
// the judge gives the initial 0xFEE3.
constexpr const char* kHarakat =
    "harakat are no letters of our table, so they break the joining; the judge skips them";
// Each beh between tatweels therefore stays isolated, 0xFE8F, while the judge gives the initial,
// medial and final forms in turn.
constexpr const char* kTatweel =
    "tatweel is no letter of our table, so it breaks the joining; the judge joins through it";
// The beh before a hamza becomes initial, 0xFE91, and the judge leaves it isolated, 0xFE8F.
constexpr const char* kHamzaNext =
    "a hamza after a letter counts as a following letter in our table; the judge knows hamza "
    "never joins the letter before it";
constexpr const char* kMissing =
    "a letter our table lacks (Urdu tteh, heh doachashmee, heh goal, yeh barree) stays unchanged";
// The unknown letter counts as no neighbour, so a yeh between it and a keheh is initial, 0xFEF3,
// not medial.
constexpr const char* kAfterMissing =
    "after a letter our table lacks, Farsi yeh starts anew and in the yeh's initial form";
constexpr const char* kTehMarbutaStart =
    "teh marbuta before a letter takes its initial code, which our table gives as the final form";

// One unit on which the two shapers disagree. The index counts UTF-16 units, spaces and marks
// included, and both codes are exact, so a change on either side shows up.
struct Difference {
    std::size_t index;
    char16_t ours;
    char16_t theirs;
    const char* reason;
};

// A text in reading order. An empty list of differences means that both shapers must agree on
// every unit.
struct Line {
    std::u16string text;
    std::vector<Difference> differences;
};

// When a rule or row of the letter table changes, the entries here must change with it. In the
// first Persian line index 7 is the yeh between noon and alef: four letters, a space and two
// letters come before it.
std::vector<Line> lines() {
    return {
        // Arabic
        {u"بسم الله الرحمن الرحيم", {}},
        {u"السلام عليكم", {}},
        {u"مرحبا بالعالم", {}},
        {u"اللغة العربية جميلة", {}},
        {u"شارع الملك فهد ١٢٣", {}},
        {u"المسافة: 15 كم", {}},
        {u"انعطف يمينا بعد 200 متر", {}},
        {u"مَدْرَسَةٌ",
         {{0, 0xFEE1, 0xFEE3, kHarakat},
          {2, 0xFEA9, 0xFEAA, kHarakat},
          {6, 0xFEB1, 0xFEB3, kHarakat},
          {8, 0xFE93, 0xFE94, kHarakat}}},
        {u"كتاب، قلم؛ ورقة؟", {}},
        {u"بـبـب",
         {{0, 0xFE8F, 0xFE91, kTatweel}, {2, 0xFE8F, 0xFE92, kTatweel}, {4, 0xFE8F, 0xFE90, kTatweel}}},
        {u"سماء", {}},
        {u"مسؤول ورئيس", {}},
        {u"إلى أين؟", {}},
        {u"آمن", {}},
        {u"الطريق السريع رقم ٤٠", {}},
        {u"ظل ضوء غيم ثلج خبز", {}},
        {u"مستشفى الشفاء", {}},
        {u"ةب", {{0, 0xFE94, 0xFE93, kTehMarbutaStart}}},
        {u"بءب", {{0, 0xFE91, 0xFE8F, kHamzaNext}}},
        {u"ىب", {{0, 0xFEF3, 0xFBE8, kAlefMaksura}}},
        // Persian
        {u"سلام دنیا", {{7, 0xFEF4, 0xFBFF, kFarsiYeh}}},
        {u"خیابان آزادی", {{1, 0xFEF4, 0xFBFF, kFarsiYeh}, {11, 0xFEEF, 0xFBFC, kFarsiYeh}}},
        {u"پیچ به چپ", {{1, 0xFEF4, 0xFBFF, kFarsiYeh}}},
        {u"گذرگاه ژاله", {}},
        {u"کتابخانه ملی", {{0, 0xFEDB, 0xFB90, kKeheh}, {11, 0xFEF0, 0xFBFD, kFarsiYeh}}},
        {u"مسیر ۵ کیلومتر",
         {{2, 0xFEF4, 0xFBFF, kFarsiYeh}, {7, 0xFEDB, 0xFB90, kKeheh}, {8, 0xFEF4, 0xFBFF, kFarsiYeh}}},
        {u"فرودگاه بین‌المللی امام خمینی",
         {{9, 0xFEF4, 0xFBFF, kFarsiYeh},
          {17, 0xFEF0, 0xFBFD, kFarsiYeh},
          {26, 0xFEF4, 0xFBFF, kFarsiYeh},
          {28, 0xFEF0, 0xFBFD, kFarsiYeh}}},
        {u"ایستگاه راه‌آهن", {{1, 0xFEF3, 0xFBFE, kFarsiYeh}}},
        {u"یک، دو، سه", {{0, 0xFEF3, 0xFBFE, kFarsiYeh}, {1, 0xFEDA, 0xFB8F, kKeheh}}},
        {u"تهران (مرکز)", {{9, 0xFEDB, 0xFB90, kKeheh}}},
        {u"ژانویه و فوریه", {{4, 0xFEF3, 0xFBFE, kFarsiYeh}, {12, 0xFEF3, 0xFBFE, kFarsiYeh}}},
        // Letters our table lacks (Urdu) pass through unshaped
        {u"اردو ٹھیک ہے",
         {{5, 0x0679, 0xFB68, kMissing},
          {6, 0x06BE, 0xFBAD, kMissing},
          {7, 0xFEF3, 0xFBFF, kAfterMissing},
          {8, 0xFEDA, 0xFB8F, kKeheh},
          {10, 0x06C1, 0xFBA8, kMissing},
          {11, 0x06D2, 0xFBAF, kMissing}}},
    };
}

// Encodes each unit on its own, so the text must hold no surrogates; the lines above have none.
std::string toUtf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes: beh, 0x0628, becomes 0xD8 0xA8.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes: the zero width non-joiner in some Persian lines, 0x200C, becomes 0xE2
            // 0x80 0x8C.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A file that cannot be opened reads as an empty string, so a missing output shows up as too few
// lines.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Four digits and the closing zero fit the buffer, as a unit is at most 0xFFFF.
std::string hex4(char16_t c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04X", unsigned(c));
    return buffer;
}

TEST(ArabicJudge, FormsAgreeWithAnotherShaperExceptWhereListed) {
    ASSERT_TRUE(os::testing::programInstalled(kPython));
    const std::vector<Line> table = lines();
    os::testing::TempFolder folder("arabic-judge");
    {
        // Both streams live in this inner block, so they are flushed and closed before the
        // interpreter opens the files.
        std::ofstream script(folder.hostOf("shape.py"));
        script << kScript;
        std::ofstream input(folder.hostOf("input.txt"), std::ios::binary);
        // Every line ends in a line feed, the last too: the script drops the piece after the final
        // one and so answers with one line for each line here.
        for (const Line& line : table) input << toUtf8(line.text) << '\n';
    }
    // The quotes keep a path with spaces in one piece for the shell, and the error output goes to
    // a file so that the check below can print it.
    const std::string command = std::string(kPython) + " '" + folder.hostOf("shape.py") + "' '" +
                                folder.hostOf("input.txt") + "' '" + folder.hostOf("output.txt") + "' 2>'" +
                                folder.hostOf("errors.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << readFile(folder.hostOf("errors.txt"));

    std::istringstream output(readFile(folder.hostOf("output.txt")));
    for (const Line& line : table) {
        SCOPED_TRACE(toUtf8(line.text));
        std::string hexLine;
        ASSERT_TRUE(std::getline(output, hexLine)) << "the judge gave fewer lines than it was given";
        std::vector<char16_t> theirs;
        std::istringstream units(hexLine);
        // Splitting at blanks loses no unit, because the script writes a space of the text as
        // 0020.
        for (std::string unit; units >> unit;) {
            theirs.push_back(static_cast<char16_t>(std::stoul(unit, nullptr, 16)));
        }
        // The loop below reads both sequences at the same index, so unequal lengths must stop the
        // test here.
        ASSERT_EQ(theirs.size(), line.text.size()) << "the judge changed the number of units";

        const char16_t* first = line.text.data();
        // The context ends at its last unit, not one past it, so a line of the table must not be
        // empty.
        const char16_t* last = first + line.text.size() - 1;
        // Marks the listed differences that were met, for the check after the loop.
        std::vector<bool> seen(line.differences.size(), false);
        for (std::size_t i = 0; i < line.text.size(); ++i) {
            // The whole line is the context for each unit, so a form depends on the real
            // neighbours, and a space between words ends the joining.
            const char16_t ours = shapeChar(first, last, first + i);
            if (ours == theirs[i]) continue;
            bool listed = false;
            for (std::size_t d = 0; d < line.differences.size(); ++d) {
                const Difference& known = line.differences[d];
                // Index and both codes must match: a known place with a new form still counts as
                // unlisted.
                if (known.index == i && known.ours == ours && known.theirs == theirs[i]) {
                    listed = seen[d] = true;
                }
            }
            // Printed in the order of a table entry, so that an intended change can be copied over
            // and only the reason added.
            EXPECT_TRUE(listed) << "unlisted difference {" << i << ", 0x" << hex4(ours) << ", 0x"
                                << hex4(theirs[i]) << "} for 0x" << hex4(line.text[i]);
        }
        // An entry that was never met fails as well, which keeps the list from outliving the rules
        // it explains.
        for (std::size_t d = 0; d < line.differences.size(); ++d) {
            EXPECT_TRUE(seen[d]) << "listed difference at " << line.differences[d].index
                                 << " no longer occurs (" << line.differences[d].reason << ")";
        }
    }
}

}  // namespace
}  // namespace graphics
