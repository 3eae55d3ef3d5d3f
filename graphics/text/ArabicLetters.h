// Contextual letter forms of Arabic and Persian text.
//
// The fonts draw one glyph per UTF-16 code and know nothing of joining, so
// before an Arabic or Persian letter is measured or drawn it is replaced by its
// isolated, initial, medial or final presentation form, chosen by its
// neighbours.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"

namespace graphics {

struct ArabicLetter {
    const char16_t* name;     // for people reading the table; no lookup uses it
    std::uint8_t nonJoining;  // non-zero: never joins the letter after it
    std::uint16_t code;       // in the Arabic block
    std::uint16_t alternate;  // equal to code in every row but "Ein"
    std::uint16_t finalForm;
    std::uint16_t initialForm;
    std::uint16_t medialForm;
    std::uint16_t isolatedForm;
};

class ArabicLetters {
public:
    ArabicLetters();  // the 42 rows, in table order

    // In U+0621..U+06CC or U+FB56..U+FEF4 and one of the six codes of a row.
    bool isLetter(char16_t code) const;
    // The first row holding the code (several rows share presentation forms), or null.
    const ArabicLetter* find(char16_t code) const;
    // The 16 marks of the Arabic block that are never shaped.
    static bool isNonJoiningMark(char16_t code);
    // The contextual form of *character within [contextStart, contextLast] (the
    // last character inclusive); '?' when the character is not a letter.
    char16_t shape(const char16_t* contextStart, const char16_t* contextLast,
                   const char16_t* character) const;

    std::uint32_t size() const { return letters_.size(); }
    const ArabicLetter& at(std::uint32_t i) const { return letters_[i]; }

    // The program's table, built before main runs and only read afterwards.
    static const ArabicLetters& program();

private:
    static constexpr char16_t kBlockFirst = 0x0621;
    static constexpr char16_t kBlockLast = 0x06CC;
    static constexpr char16_t kFormsFirst = 0xFB56;
    static constexpr char16_t kFormsLast = 0xFEF4;
    static constexpr std::uint8_t kNoRow = 0xFF;

    std::uint8_t rowOf(char16_t code) const;

    os::Vector<ArabicLetter> letters_;
    // Row of each code of the two ranges (first row wins), kNoRow for none:
    // shaping runs on every measured and drawn character, so no table search.
    std::uint8_t blockRows_[kBlockLast - kBlockFirst + 1];
    std::uint8_t formRows_[kFormsLast - kFormsFirst + 1];
};

// True for U+0600..U+077F except the Arabic-Indic digits U+0660..U+0669 and the
// 16 non-joining marks, and for every code the program's table holds.
bool isArabicShaped(char16_t code);

// The code to draw for *character within [contextStart, contextLast]: a letter
// of the program's table in its contextual form, anything else unchanged.
// Characters of the Arabic block that are no letters (harakat, tatweel, ...)
// are left as they are rather than turned into '?', so that a voweled word
// keeps its marks.
char16_t shapeChar(const char16_t* contextStart, const char16_t* contextLast, const char16_t* character);

// ( ) [ ] { } exchanged with their partners; any other code unchanged.
char16_t mirrorBracket(char16_t code);

}  // namespace graphics
