/*
 * Turns a date or time into text by walking a language's picture pattern. The constructor spreads
 * the grouped tables below into three maps keyed by language id, which later calls only read.
 * Formatting looks up the pattern and splits it into runs of one letter, quoted text and plain
 * characters. Each run becomes a number taken from DateTime::format, or a month name or AM/PM text
 * taken from the maps. Whatever has no entry gives empty text instead of an error.
 */
#include "base/datetime/DateFormat.h"

#include "base/datetime/DateTime.h"
#include "base/datetime/MonthNameTables.h"
#include "base/text/String.h"

namespace os {

namespace {

// The languages' picture patterns and designators, grouped by equal values.
// An id list ends at the first 0.
struct PatternGroup {
    const char16_t* texts[4];  // short time, long time, short date, year and month
    // Unused places are zero-filled, and that zero ends the list. A full row works too, since the
    // loop stops at the end of the array.
    std::uint16_t ids[20];
};

struct DesignatorGroup {
    const char16_t* am;
    const char16_t* pm;
    std::uint16_t ids[24];
};

// Literal words that hold a pattern letter must be quoted. In "MMMM' de 'yyyy" the quotes keep the
// d from being read as the day; without them 7 May would give "mayo 7e 2024". List an id in one
// group only, because the constructor calls insert for every listing.
const PatternGroup patternGroups[] = {
    {{u"h:mm tt", u"h:mm:ss tt", u"M/d/yyyy", u"MMMM yyyy"}, {1033}},
    {{u"H:mm", u"H:mm:ss", u"dd.MM.yyyy", u"MMMM yyyy"}, {1049, 1048, 1079}},
    {{u"HH:mm", u"HH:mm:ss", u"dd.MM.yyyy", u"MMMM yyyy"},
     {1031, 3079, 1068, 5127, 4103, 1044, 2068, 1071, 4108, 2055, 2064, 1083, 6203, 4155, 1092, 2115, 1091,
      1064}},
    {{u"HH:mm", u"HH:mm:ss", u"dd/MM/yyyy", u"MMMM' de 'yyyy"}, {2070, 1046}},
    {{u"H:mm", u"H:mm:ss", u"dd/MM/yyyy", u"MMMM' de 'yyyy"}, {1034, 1027, 12298, 14346, 1110, 2155}},
    {{u"hh:mm tt", u"hh:mm:ss tt", u"dd/MM/yy", u"MMMM, yyyy"}, {1025}},
    {{u"H:mm", u"H:mm:ss", u"d.M.yyyy", u"MMMM yyyy"}, {1051, 5146, 1060, 1035, 3131, 9275, 8251}},
    {{u"H:mm", u"H:mm:ss", u"yyyy.MM.dd.", u"yyyy. MMMM"}, {1038}},
    {{u"H:mm", u"H:mm:ss", u"dd.MM.yyyy", u"MMMM yyyy' р.'"}, {1058}},
    {{u"HH:mm", u"HH:mm:ss", u"dd.MM.yy", u"MMMM yyyy"}, {1059, 1134}},
    {{u"H:mm", u"H:mm:ss", u"d/M/yyyy", u"MMMM yyyy"}, {1054}},
    {{u"HH:mm", u"HH:mm:ss", u"d.M.yyyy", u"MMMM yyyy"}, {1055, 1052, 1039, 2077}},
    {{u"hh:mm tt", u"hh:mm:ss tt", u"dd/MM/yyyy", u"MMMM, yyyy"},
     {1065, 14337, 15361, 3073, 2049, 11265, 13313, 12289, 4097, 8193, 16385, 10241, 9217, 1114}},
    {{u"HH:mm", u"HH:mm:ss", u"d-M-yyyy", u"MMMM yyyy"}, {1043}},
    {{u"HH:mm", u"HH:mm:ss", u"dd/MM/yyyy", u"MMMM yyyy"},
     {1036, 2108, 5132, 1082, 6156, 2057, 6153, 1037, 1160}},
    {{u"H:mm", u"HH:mm:ss", u"yyyy-MM-dd", u"yyyy 'оны' MMMM"}, {1104}},
    {{u"H:mm", u"H:mm:ss", u"d.M.yyyy 'г.'", u"MMMM yyyy 'г.'"}, {1026}},
    {{u"H:mm", u"H:mm:ss", u"d. M. yyyy", u"MMMM yyyy"}, {1029}},
    {{u"HH:mm", u"HH:mm:ss", u"yyyy-MM-dd", u"MMMM yyyy"}, {1045, 1053, 2107, 7227, 5179}},
    {{u"H:mm", u"H:mm:ss", u"d/MM/yyyy", u"MMMM yyyy"}, {2067, 1159}},
    {{u"HH:mm", u"HH:mm:ss", u"dd-MM-yy", u"MMMM yyyy"}, {2060}},
    {{u"H:mm", u"H:mm:ss", u"d.M.yyyy.", u"MMMM, yyyy"}, {7194, 4122, 1050}},
    {{u"H:mm", u"H:mm:ss", u"d.M.yyyy.", u"MMMM yyyy."}, {6170, 3098, 2074}},
    {{u"h:mm tt", u"h:mm:ss tt", u"d/M/yyyy", u"MMMM yyyy"}, {1032, 1118}},
    {{u"HH:mm", u"HH:mm:ss", u"dd-MM-yyyy", u"MMMM yyyy"}, {1030, 1047, 1080, 1097}},
    {{u"HH.mm", u"HH.mm.ss", u"dd/MM/yyyy", u"MMMM yyyy"}, {1040}},
    {{u"HH:mm", u"HH:mm:ss", u"d-MMM-yy", u"MMMM yyyy"}, {1087}},
    {{u"H:mm", u"H:mm:ss", u"dd.MM.yyyy.", u"yyyy'. gada 'MMMM"}, {1062}},
    {{u"HH:mm", u"HH:mm:ss", u"yyyy-MM-dd", u"yyyy 'm.' MMMM"}, {1063}},
    {{u"H:mm", u"H:mm:ss", u"d.MM.yyyy", u"MMMM yyyy"}, {1061}},
    {{u"hh:mm tt", u"hh:mm:ss tt", u"yyyy/MM/dd", u"MMMM yyyy"}, {1078, 1076}},
    {{u"H:mm", u"H:mm:ss", u"dd-MM-yyyy", u"MMMM, yyyy"}, {5121, 6145, 7169}},
    {{u"tt h:mm", u"tt h:mm:ss", u"dd-MM-yyyy", u"MMMM,yy"}, {1101}},
    {{u"H:mm", u"HH:mm:ss", u"dd.MM.yyyy", u"MMMM yyyy"}, {2092}},
    {{u"HH.mm", u"HH.mm.ss", u"dd-MM-yy", u"MMMM, yyyy"}, {2117, 1093, 1100}},
    {{u"H:mm", u"H:mm:ss", u"d.M.yyyy", u"MMMM, yyyy"}, {8218}},
    {{u"HH:mm", u"HH:mm:ss", u"dd/MM/yy", u"MMMM yyyy"}, {1106}},
    {{u"HH:mm", u"HH:mm:ss", u"dd/MM/yy", u"yyyy, MMMM"}, {1125}},
    {{u"HH:mm", u"HH:mm:ss", u"dd/MM/yyyy", u"MMMM, yyyy"}, {9225, 8201}},
    {{u"h:mm tt", u"h:mm:ss tt", u"d/MM/yyyy", u"MMMM yyyy"}, {3081, 5129}},
    {{u"hh:mm tt", u"hh:mm:ss tt", u"dd/MM/yyyy", u"MMMM yyyy"}, {10249, 11273}},
    {{u"h:mm tt", u"h:mm:ss tt", u"yyyy-MM-dd", u"MMMM, yyyy"}, {4105}},
    {{u"h:mm tt", u"h:mm:ss tt", u"M/d/yyyy", u"MMMM, yyyy"}, {13321, 1124, 1089}},
    {{u"hh:mm tt", u"hh:mm:ss tt", u"yyyy-MM-dd", u"MMMM yyyy"}, {7177}},
    {{u"h:mm tt", u"h:mm:ss tt", u"dd/MM/yyyy", u"MMMM/yyyy"}, {12297}},
    {{u"hh:mm tt", u"hh:mm:ss tt", u"dd/MM/yyyy", u"MMMM' de 'yyyy"},
     {11274, 16394, 5130, 18442, 2058, 10250, 20490, 15370, 17418, 1131, 3179}},
    {{u"H:mm", u"H:mm:ss", u"dd-MM-yyyy", u"MMMM' de 'yyyy"}, {13322}},
    {{u"h:mm tt", u"h:mm:ss tt", u"dd/MM/yyyy", u"MMMM' de 'yyyy"}, {9226, 4106}},
    {{u"h:mm tt", u"h:mm:ss tt", u"d/M/yy", u"MMMM' de 'yyyy"}, {7178, 6154}},
    {{u"hh:mm tt", u"hh:mm:ss tt", u"dd/MM/yyyy", u"MMMM' del 'yyyy"}, {19466}},
    {{u"hh:mm tt", u"hh:mm:ss tt", u"dd-MM-yyyy", u"MMMM' de 'yyyy"}, {8202}},
    {{u"HH:mm", u"H:mm:ss", u"yyyy/MM/dd", u"yyyy'(e)ko' MMMM"}, {1069}},
    {{u"HH:mm", u"HH:mm:ss", u"yyyy-MM-dd", u"MMMM, yyyy"}, {3084}},
    {{u"HH:mm", u"HH:mm:ss", u"dd-MM-yy", u"MMMM, yyyy"}, {1095, 1099, 1096, 1098}},
    {{u"h:mm tt", u"h:mm:ss tt", u"d/M/yyyy", u"MMMM, yyyy"}, {1128}},
    {{u"HH:mm", u"HH:mm:ss", u"dd-MM-yyyy", u"MMMM, yyyy"}, {1081, 1111, 1102, 1103}},
    {{u"HH:mm", u"HH:mm:ss", u"dd.MM.yyyy", u"MMMM, yyyy"}, {1067}},
    {{u"H:mm", u"H:mm:ss", u"dd/MM/yyyy", u"MMMM yyyy"}, {1057, 2110, 1086}},
    {{u"h.mm tt", u"h.mm.ss tt", u"d/M/yyyy", u"MMMM, yyyy"}, {1136}},
    {{u"h:mm tt", u"h:mm:ss tt", u"d/MM/yyyy", u"MMMM, yyyy"}, {2141}},
    {{u"H:mm", u"H:mm:ss", u"yyyy/MM/dd", u"yyyy'年'M'月'"}, {1041}},
    {{u"H:mm", u"HH:mm:ss", u"yyyy-MM-dd", u"'ខែ' MM 'ឆ្នាំ' yyyy"}, {1107}},
    {{u"tt h:mm", u"tt h:mm:ss", u"yyyy-MM-dd", u"yyyy'년' M'월'"}, {1042}},
    {{u"HH:mm", u"HH:mm:ss", u"d-MMM yy", u"MMMM yyyy'-ж.'"}, {1088}},
    {{u"H:mm", u"HH:mm:ss", u"dd/MM/yyyy", u"MMMM yyyy"}, {1108}},
    {{u"h:mm tt", u"h:mm:ss tt", u"dd/MM/yyyy", u"MMMM, yy"}, {1153}},
    {{u"h:mm tt", u"h:mm:ss tt", u"M/d/yyyy", u"MMMM,yyyy"}, {1121}},
    {{u"hh:mm tt", u"hh:mm:ss tt", u"dd/MM/yy", u"MMMM yyyy"}, {1132, 1074}},
    {{u"tt hh:mm", u"tt hh:mm:ss", u"dd-MM-yy", u"MMMM, yyyy"}, {1094}},
    {{u"h:mm tt", u"h:mm:ss tt", u"yyyy/M/d", u"MMMM yyyy"}, {1123}},
    {{u"tt h:mm", u"tt h:mm:ss", u"yyyy-MM-dd", u"yyyy MMMM"}, {1115}},
    {{u"h:mm tt", u"h:mm:ss tt", u"dd/MM/yyyy", u"MMMM, yyyy"}, {1056}},
    {{u"h:mm tt", u"h:mm:ss tt", u"dd/MM/yyyy", u"MMMM yyyy"}, {1066}},
    {{u"h:mm tt", u"h:mm:ss tt", u"d/M/yyyy", u"MMMM,yyyy"}, {1130}},
    {{u"H:mm", u"H:mm:ss", u"yyyy/M/d", u"yyyy'年'M'月'"}, {2052}},
    {{u"H:mm", u"H:mm:ss", u"d/M/yyyy", u"yyyy'年'M'月'"}, {3076, 5124}},
    {{u"tt h:mm", u"tt h:mm:ss", u"d/M/yyyy", u"yyyy'年'M'月'"}, {4100}},
    {{u"tt hh:mm", u"tt hh:mm:ss", u"yyyy/M/d", u"yyyy'年'M'月'"}, {1028}},
    {{u"hh:mm tt", u"hh:mm:ss tt", u"dd-MM-yyyy", u"MMMM yyyy"}, {1077}},
};

// A language whose patterns contain tt needs a row here, or its times come out without AM or PM.
// Others may be absent: 1031 has patterns but no row, so its designator is empty.
const DesignatorGroup designatorGroups[] = {
    {u"AM", u"PM", {1033,  1054, 1082,  1093, 9225, 3081, 10249, 4105, 2057, 8201, 13321,
                    11273, 7177, 12297, 1124, 1037, 2141, 1100,  1086, 1096, 1089, 1056}},
    {u"ص",
     u"م",
     {1025, 14337, 15361, 5121, 3073, 2049, 11265, 13313, 12289, 4097, 6145, 8193, 16385, 10241, 7169, 9217}},
    {u"dop.", u"odp.", {1051, 1029}},
    {u"a.m.",
     u"p.m.",
     {1048, 5129, 11274, 16394, 5130, 18442, 19466, 10250, 20490, 15370, 17418, 8202, 1110, 1153, 1131,
      3179}},
    {u"de.", u"du.", {1038}},
    {u"ق.ظ", u"ب.ظ", {1065}},
    {u"PD", u"MD", {1052}},
    {u"πμ", u"μμ", {1032}},
    {u"r.n.", u"i.n.", {2108}},
    {u"EL", u"PL", {1061}},
    {u"VM.", u"NM.", {1078}},
    {u"ጧት", u"ከሰዓት በኋላ", {1118}},
    {u"ৰাতিপু", u"আবেলি", {1101}},
    {u"পুর্বাহ্ন", u"অপরাহ্ন", {2117}},
    {u"am", u"pm", {1106, 6153, 13322}},
    {u"މކ", u"މފ", {1125}},
    {u"a. m.", u"p. m.", {9226, 7178, 4106, 2058, 6154, 14346}},
    {u"પૂર્વ મધ્યાહ્ન", u"ઉત્તર મધ્યાહ્ન", {1095}},
    {u"Safe", u"Yamma", {1128}},
    {u"पूर्वाह्न", u"अपराह्न", {1081, 1121}},
    {u"Ụtụtụ", u"Ehihie", {1136}},
    {u"午前", u"午後", {1041}},
    {u"ព្រឹក", u"ល្ងាច", {1107}},
    {u"ಪೂರ್ವಾಹ್ನ", u"ಅಪರಾಹ್ನ", {1099}},
    {u"오전", u"오후", {1042}},
    {u"म.पू.", u"म.नं.", {1111, 1102}},
    {u"ເຊົ້າ", u"ແລງ", {1108}},
    {u"MS", u"TP", {1132}},
    {u"ਸਵੇਰ", u"ਸ਼ਾਮ", {1094}},
    {u"غ.م", u"غ.و", {1123}},
    {u"z.m", u"z.n", {1159}},
    {u"मध्यानपूर्व", u"मध्यानपच्यात", {1103}},
    {u"පෙ.ව.", u"ප.ව.", {1115}},
    {u"ܩ.ܛ", u"ܒ.ܛ", {1114}},
    {u"காலை", u"மாலை", {1097}},
    {u"పూర్వాహ్న", u"అపరాహ్న", {1098}},
    {u"Mo Mosong", u"Mo Maitseboeng", {1074}},
    {u"SA", u"CH", {1066}},
    {u"Ekuseni", u"Emva Kwemini", {1076}},
    {u"Òwúrọ́", u"Alẹ̀", {1130}},
    {u"上午", u"下午", {2052, 3076, 5124, 4100, 1028}},
    {u"Ntambama", u"Ekuseni", {1077}},
};

// A number token: the two-digit text of the %-pattern, with one leading zero
// dropped for a one-letter token.
String numberToken(const DateTime& value, const char16_t* source, std::uint32_t letters) {
    String text = value.format(source);
    // DateTime::format pads to two digits, so "%I" at nine o'clock gives "09" and a one-letter
    // token cuts it to "9", while "12" stays. Midnight under "%H" is "00" and becomes "0"; the
    // length test keeps a lone "0" from becoming empty.
    if (letters == 1 && text.length() > 1 && *text.charAt(0) == u'0') {
        return text.substr(1);
    }
    if (letters == 2 && text.length() == 1) {
        return String(u"0").concat(text);
    }
    return text;
}

}  // namespace

DateFormat::DateFormat() {
    for (const PatternGroup& group : patternGroups) {
        Patterns p;
        p.shortTime = group.texts[0];
        p.longTime = group.texts[1];
        p.shortDate = group.texts[2];
        p.yearMonth = group.texts[3];
        for (std::uint16_t id : group.ids) {
            // Without this stop the filler would insert language 0 with some group's patterns, and
            // format would no longer be empty for it.
            if (id == 0) break;
            patterns_.insert(id, p);
        }
    }
    for (const datetimedata::MonthNameRow& row : datetimedata::monthNameRows) {
        MonthNames m;
        m.names = row.names;
        monthNames_.insert(row.langId, m);
    }
    for (const DesignatorGroup& group : designatorGroups) {
        Designators d;
        d.am = group.am;
        d.pm = group.pm;
        for (std::uint16_t id : group.ids) {
            if (id == 0) break;
            designators_.insert(id, d);
        }
    }
}

DateFormat::~DateFormat() = default;

String DateFormat::patternFor(int kind, std::uint16_t langId) const {
    // The id must match exactly. 3082 shares its primary language with 1034 but has no entry, so
    // it does not get the 1034 patterns.
    const Patterns* p = patterns_.find(langId);
    if (!p) {
        return String();
    }
    // The kinds look like bit flags but are compared as whole values: 3, the sum of ShortTime and
    // ShortDate, reaches the default and gives empty text.
    switch (kind) {
    case ShortTime:
        return String(p->shortTime);
    case LongTime:
        return String(p->longTime);
    case 0:
    case ShortDate:
        return String(p->shortDate);
    case YearMonth:
        return String(p->yearMonth);
    default:
        return String();
    }
}

// These are exactly the letters formatToken has a case for, and the two lists must change
// together. A letter known only here would vanish from the output; one known only there would be
// copied as a plain character.
bool DateFormat::isPatternLetter(char16_t c) {
    switch (c) {
    case u'H':
    case u'M':
    case u'd':
    case u'h':
    case u'm':
    case u's':
    case u't':
    case u'y':
        return true;
    default:
        return false;
    }
}

String DateFormat::designator(const DateTime& value, std::uint16_t langId) const {
    const Designators* d = designators_.find(langId);
    if (!d) {
        return String();
    }
    return String(value.hour < 12 ? d->am : d->pm);
}

String DateFormat::monthName(const DateTime& value, std::uint16_t langId) const {
    const MonthNames* m = monthNames_.find(langId);
    // The range test has to come before the index below: May reads names[4], while month 0 or 13
    // would read outside the twelve names.
    if (!m || value.month < 1 || value.month > 12) {
        return String();
    }
    return String(m->names[value.month - 1]);
}

String DateFormat::formatToken(const String& token, const DateTime& value, std::uint16_t langId) const {
    const std::uint32_t n = token.length();
    if (n == 0) {
        return String();
    }
    // A token is a run of one letter.
    const char16_t letter = *token.charAt(0);
    // format builds no mixed runs, but a direct caller can pass one: "hm" stops at i = 1 and gives
    // empty text instead of being treated as a two-letter hour.
    for (std::uint32_t i = 1; i < n; ++i) {
        if (*token.charAt(i) != letter) {
            return String();
        }
    }
    switch (letter) {
    case u'h':
        if (n <= 2) return numberToken(value, u"%I", n);
        break;
    case u'H':
        if (n <= 2) return numberToken(value, u"%H", n);
        break;
    // Case is reversed between the two notations: the picture letter m is the minute and becomes
    // "%M", while M is the month and becomes "%m". Mixing them up still compiles and gives
    // plausible numbers.
    case u'm':
        if (n == 2) return numberToken(value, u"%M", n);
        break;
    case u's':
        if (n == 2) return numberToken(value, u"%S", n);
        break;
    case u'd':
        if (n <= 2) return numberToken(value, u"%d", n);
        break;
    case u'M':
        if (n <= 2) return numberToken(value, u"%m", n);
        // The name comes from this class's own table for langId. Using "%B" would give the
        // translated name from DateTime's table instead.
        if (n == 4) return monthName(value, langId);
        break;
    case u'y':
        if (n == 2) return numberToken(value, u"%y", n);
        if (n == 4) return value.format(u"%Y");
        break;
    case u't':
        if (n == 2) return designator(value, langId);
        break;
    default:
        break;
    }
    return String();
}

// For 1033 and kind 1 the pattern is "h:mm tt". At 21:05 the run h gives "9", the colon is copied,
// mm gives "05", the space is copied and tt gives "PM": "9:05 PM". An empty pattern skips the
// loop.
String DateFormat::format(const DateTime& value, int kind, std::uint16_t langId) const {
    const String pattern = patternFor(kind, langId);
    const std::uint32_t n = pattern.length();
    const char16_t* p = pattern.c_str();
    String out;
    std::uint32_t tokenStart = 0;
    std::uint32_t tokenLength = 0;
    // Writes the pending run and marks it as done. It must run before other text is appended, or
    // the output would lose its order; with no run pending it does nothing.
    auto endToken = [&]() {
        if (tokenLength != 0) {
            out.append(formatToken(pattern.substr(tokenStart, tokenLength), value, langId));
            tokenLength = 0;
        }
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (isPatternLetter(c)) {
            // A nonzero tokenLength means the previous character belongs to the run, so p[i - 1]
            // is in range.
            if (tokenLength != 0 && c == p[i - 1]) {
                ++tokenLength;
            } else {
                endToken();
                tokenStart = i;
                tokenLength = 1;
            }
        } else if (c == u'\'') {
            endToken();
            // A quote that is never closed copies the rest of the pattern.
            std::uint32_t end = i + 1;
            while (end < n && p[end] != u'\'') {
                ++end;
            }
            // In "yyyy'年'M'月'" the first quote is at 4 and end stops at 6, so one character is
            // copied. Two quotes in a row copy nothing.
            out.appendChars(p + i + 1, end - i - 1);
            // The loop's ++i then steps over the closing quote. Without this line the quoted text
            // would be scanned again as pattern letters.
            i = end;
        } else {
            endToken();
            out.appendChar(c);
        }
    }
    // A run that reaches the end of the pattern, like the tt of "h:mm tt", has no following
    // character to end it.
    endToken();
    return out;
}

}  // namespace os
