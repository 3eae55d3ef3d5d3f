#include "graphics/text/ArabicLetters.h"

#include <cstring>

namespace graphics {

namespace {

// Y marks the letters that never join the letter after them.
constexpr std::uint8_t Y = 1;

// Persian keheh ("kaf") and Farsi yeh ("Ye") take the forms of the Arabic kaf
// and of alef maksura with the yeh's initial and medial forms; U+0649 shares
// the Farsi yeh's forms.
constexpr ArabicLetter kRows[] = {
    //  name                   non-j. code    alt.    final   initial medial  isolated
    {u"ABaKolah", Y, 0x0622, 0x0622, 0xFE82, 0xFE81, 0xFE82, 0xFE81},
    {u"Alef", Y, 0x0627, 0x0627, 0xFE8E, 0xFE8D, 0xFE8E, 0xFE8D},
    {u"AlefWithHamzeAbove", Y, 0x0623, 0x0623, 0xFE84, 0xFE83, 0xFE84, 0xFE83},
    {u"AlefWithHamzeBelow", Y, 0x0625, 0x0625, 0xFE88, 0xFE87, 0xFE88, 0xFE87},
    {u"Hamze", Y, 0x0621, 0x0621, 0xFE80, 0xFE80, 0xFE80, 0xFE80},
    {u"Be", 0, 0x0628, 0x0628, 0xFE90, 0xFE91, 0xFE92, 0xFE8F},
    {u"Pe", 0, 0x067E, 0x067E, 0xFB57, 0xFB58, 0xFB59, 0xFB56},
    {u"Te", 0, 0x062A, 0x062A, 0xFE96, 0xFE97, 0xFE98, 0xFE95},
    {u"Theh", 0, 0x062B, 0x062B, 0xFE9A, 0xFE9B, 0xFE9C, 0xFE99},
    {u"Jeem", 0, 0x062C, 0x062C, 0xFE9E, 0xFE9F, 0xFEA0, 0xFE9D},
    {u"Che", 0, 0x0686, 0x0686, 0xFB7B, 0xFB7C, 0xFB7D, 0xFB7A},
    {u"Hah", 0, 0x062D, 0x062D, 0xFEA2, 0xFEA3, 0xFEA4, 0xFEA1},
    {u"Kheh", 0, 0x062E, 0x062E, 0xFEA6, 0xFEA7, 0xFEA8, 0xFEA5},
    {u"Dal", Y, 0x062F, 0x062F, 0xFEAA, 0xFEA9, 0xFEAA, 0xFEA9},
    {u"Zal", Y, 0x0630, 0x0630, 0xFEAC, 0xFEAB, 0xFEAC, 0xFEAB},
    {u"Re", Y, 0x0631, 0x0631, 0xFEAE, 0xFEAD, 0xFEAE, 0xFEAD},
    {u"Ze", Y, 0x0632, 0x0632, 0xFEB0, 0xFEAF, 0xFEB0, 0xFEAF},
    {u"Je", Y, 0x0698, 0x0698, 0xFB8B, 0xFB8A, 0xFB8B, 0xFB8A},
    {u"Seen", 0, 0x0633, 0x0633, 0xFEB2, 0xFEB3, 0xFEB4, 0xFEB1},
    {u"Sheen", 0, 0x0634, 0x0634, 0xFEB6, 0xFEB7, 0xFEB8, 0xFEB5},
    {u"Sad", 0, 0x0635, 0x0635, 0xFEBA, 0xFEBB, 0xFEBC, 0xFEB9},
    {u"Zad", 0, 0x0636, 0x0636, 0xFEBE, 0xFEBF, 0xFEC0, 0xFEBD},
    {u"Ta", 0, 0x0637, 0x0637, 0xFEC2, 0xFEC3, 0xFEC4, 0xFEC1},
    {u"Za", 0, 0x0638, 0x0638, 0xFEC6, 0xFEC7, 0xFEC8, 0xFEC5},
    {u"Ein", 0, 0x0639, 0xFECA, 0xFECA, 0xFECB, 0xFECC, 0xFEC9},
    {u"Ghein", 0, 0x063A, 0x063A, 0xFECE, 0xFECF, 0xFED0, 0xFECD},
    {u"Fe", 0, 0x0641, 0x0641, 0xFED2, 0xFED3, 0xFED4, 0xFED1},
    {u"Ghaf", 0, 0x0642, 0x0642, 0xFED6, 0xFED7, 0xFED8, 0xFED5},
    {u"kaf", 0, 0x06A9, 0x06A9, 0xFEDA, 0xFEDB, 0xFEDC, 0xFED9},
    {u"Gaf", 0, 0x06AF, 0x06AF, 0xFB93, 0xFB94, 0xFB95, 0xFB92},
    {u"Lam", 0, 0x0644, 0x0644, 0xFEDE, 0xFEDF, 0xFEE0, 0xFEDD},
    {u"Meem", 0, 0x0645, 0x0645, 0xFEE2, 0xFEE3, 0xFEE4, 0xFEE1},
    {u"Noon", 0, 0x0646, 0x0646, 0xFEE6, 0xFEE7, 0xFEE8, 0xFEE5},
    {u"Vav", Y, 0x0648, 0x0648, 0xFEEE, 0xFEED, 0xFEEE, 0xFEED},
    {u"VavBaHamze", Y, 0x0624, 0x0624, 0xFE86, 0xFE85, 0xFE86, 0xFE85},
    {u"Heh", 0, 0x0647, 0x0647, 0xFEEA, 0xFEEB, 0xFEEC, 0xFEE9},
    {u"TehMarbuta", Y, 0x0629, 0x0629, 0xFE94, 0xFE94, 0xFE94, 0xFE93},
    {u"Ye", 0, 0x06CC, 0x06CC, 0xFEF0, 0xFEF3, 0xFEF4, 0xFEEF},
    {u"ArabicYe", 0, 0x064A, 0x064A, 0xFEF2, 0xFEF3, 0xFEF4, 0xFEF1},
    {u"YeBaHamze", 0, 0x0626, 0x0626, 0xFE8A, 0xFE8B, 0xFE8C, 0xFE89},
    {u"ArabicKaf", 0, 0x0643, 0x0643, 0xFEDA, 0xFEDB, 0xFEDC, 0xFED9},
    {u"ArabicYe2", 0, 0x0649, 0x0649, 0xFEF0, 0xFEF3, 0xFEF4, 0xFEEF},
};

constexpr std::uint32_t kInitialRoom = 40;

// Built here, before main, as the program expects; program() constructs it on
// first call, so a static initialiser elsewhere that shapes text still finds it.
[[maybe_unused]] const ArabicLetters& kBuiltBeforeMain = ArabicLetters::program();

}  // namespace

ArabicLetters::ArabicLetters() {
    std::memset(blockRows_, kNoRow, sizeof blockRows_);
    std::memset(formRows_, kNoRow, sizeof formRows_);
    // Out of memory leaves the table shorter; only rows that made it in are indexed.
    if (!letters_.reserve(kInitialRoom)) return;
    for (const ArabicLetter& row : kRows) {
        if (!letters_.pushBack(row)) return;
        const auto index = static_cast<std::uint8_t>(letters_.size() - 1);
        for (std::uint16_t code :
             {row.code, row.alternate, row.finalForm, row.initialForm, row.medialForm, row.isolatedForm}) {
            std::uint8_t* slot = nullptr;
            if (code >= kBlockFirst && code <= kBlockLast) slot = &blockRows_[code - kBlockFirst];
            if (code >= kFormsFirst && code <= kFormsLast) slot = &formRows_[code - kFormsFirst];
            if (slot != nullptr && *slot == kNoRow) *slot = index;
        }
    }
}

std::uint8_t ArabicLetters::rowOf(char16_t code) const {
    if (code >= kBlockFirst && code <= kBlockLast) return blockRows_[code - kBlockFirst];
    if (code >= kFormsFirst && code <= kFormsLast) return formRows_[code - kFormsFirst];
    return kNoRow;
}

bool ArabicLetters::isLetter(char16_t code) const { return rowOf(code) != kNoRow; }

const ArabicLetter* ArabicLetters::find(char16_t code) const {
    // Every code of the table lies in the two ranges, so the index answers for all.
    const std::uint8_t row = rowOf(code);
    return row == kNoRow ? nullptr : &letters_[row];
}

bool ArabicLetters::isNonJoiningMark(char16_t code) {
    switch (code) {
    case 0x060B:
    case 0x060C:
    case 0x061B:
    case 0x061E:
    case 0x061F:
    case 0x066A:
    case 0x066B:
    case 0x066C:
    case 0x066D:
    case 0x0670:
    case 0x06D4:
    case 0x06DD:
    case 0x06DE:
    case 0x06E5:
    case 0x06E6:
    case 0x06E9:
        return true;
    default:
        return false;
    }
}

char16_t ArabicLetters::shape(const char16_t* contextStart, const char16_t* contextLast,
                              const char16_t* character) const {
    const ArabicLetter* self = find(*character);
    if (self == nullptr) return u'?';
    // Compared by order rather than equality, so that a character outside its
    // context never reads past it.
    const ArabicLetter* previous = character > contextStart ? find(character[-1]) : nullptr;
    const bool nextLetter = character < contextLast && isLetter(character[1]);
    // Only the previous letter's flag matters: a non-joining letter carries its
    // isolated code as initial form and its final code as medial form.
    if (previous == nullptr || previous->nonJoining) {
        return nextLetter ? self->initialForm : self->isolatedForm;
    }
    return nextLetter ? self->medialForm : self->finalForm;
}

const ArabicLetters& ArabicLetters::program() {
    static const ArabicLetters table;
    return table;
}

bool isArabicShaped(char16_t code) {
    if (code >= 0x0600 && code <= 0x077F) {
        return !(code >= 0x0660 && code <= 0x0669) && !ArabicLetters::isNonJoiningMark(code);
    }
    return ArabicLetters::program().isLetter(code);
}

char16_t shapeChar(const char16_t* contextStart, const char16_t* contextLast, const char16_t* character) {
    const char16_t code = *character;
    if (code < 0x0600) return code;
    const ArabicLetters& table = ArabicLetters::program();
    // Only letters of the table take another form; the table operation's '?'
    // for the rest of the block would hide harakat and other marks.
    if (!table.isLetter(code)) return code;
    return table.shape(contextStart, contextLast, character);
}

char16_t mirrorBracket(char16_t code) {
    switch (code) {
    case u'(':
        return u')';
    case u')':
        return u'(';
    case u'[':
        return u']';
    case u']':
        return u'[';
    case u'{':
        return u'}';
    case u'}':
        return u'{';
    default:
        return code;
    }
}

}  // namespace graphics
