/*
 * Tests the three stages of option handling: registration, normalisation by parse, and the walk.
 * The walk tests share one option table and a helper that runs parse and a full walk, then
 * flattens the outcome into plain strings, so that a case is just an input list and its expected
 * texts. The registration tests build their own small tables, because they check records,
 * duplicates and letter case directly.
 */
#include "base/getopt/GetOpt.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/testing/Printers.h"

namespace os {

namespace {

using os::testing::toUtf8;

// Builds the input vector from literals, so a case can list its arguments inline.
Vector<String> strings(std::initializer_list<const char16_t*> items) {
    Vector<String> v;
    for (const char16_t* s : items) v.pushBack(String(s));
    return v;
}

// Converts to standard strings so that whole lists can be compared at once and print readably when
// a check fails.
std::vector<std::string> texts(const Vector<String>& v) {
    std::vector<std::string> out;
    for (const String& s : v) out.push_back(toUtf8(s));
    return out;
}

// The option table of the program's start-up, plus two options with a
// one-letter form and a bounded number of optional arguments.
enum Id { HideActive, PersonalDir, Sandbox, Language, Mute, Pair, Bee };

// The ids run from 0 in the order of registration, so here an id equals its position in the table,
// and the expected "4:" stands for Mute. Language passes -1 as its maximum and so takes exactly
// one argument, like PersonalDir.
void registerOptions(GetOpt& g) {
    g.addOption(HideActive, u"HideActive", 0, 0, 0)
        .addOption(PersonalDir, u"personalDir", 0, 1, 1)
        .addOption(Sandbox, u"sandbox", 0, 0, 0)
        .addOption(Language, u"Language", 0, 1, -1)
        .addOption(Mute, u"mute", 0, 0, 0)
        .addOption(Pair, u"pair", u'p', 0, 2)
        .addOption(Bee, String(), u'b', 0, 0);
}

// What a whole walk gave: "id:arg,arg" per option, then the free arguments,
// or the message of the exception that stopped it.
struct Walk {
    std::vector<std::string> options;
    std::vector<std::string> free;
    std::string error;
};

// Parses into the GetOpt's own argument list, since the iterator points into the vector it is
// given and that must outlast the loop. For "-p a b c" the result is the option entry "5:a,b" and
// the free argument "c".
Walk walk(std::initializer_list<const char16_t*> args) {
    GetOpt g;
    registerOptions(g);
    g.parse(strings(args), g.arguments());
    Walk w;
    try {
        // The constructor already identifies the first option, so it has to stand inside the try
        // block: a bad first option throws before the loop body runs once.
        for (GetOpt::Iterator it(g, g.arguments()); !it.atEnd(); it.next()) {
            std::string entry = std::to_string(it.id()) + ":";
            for (std::int16_t i = 0; i < it.argumentCount(); ++i)
                entry += (i ? "," : "") + toUtf8(it.argument(i));
            w.options.push_back(entry);
        }
    } catch (const GetOpt::OptionsFormatException& e) {
        w.error = toUtf8(String(e.message()));
    }
    // Read after the handler, so a walk that was cut short still reports the free arguments it had
    // gathered, along with the entries completed before the error.
    w.free = texts(g.freeArguments());
    return w;
}

using Strings = std::vector<std::string>;

// Looks at parse alone: no option is registered, which shows that normalising does not consult the
// table. "-=X" has its "=" at index 1 and splits into "-" and "X", while "A=B" has no leading dash
// and stays whole.
TEST(GetOptParse, LowerCasesOptionsAndSplitsAtTheFirstEqualsSign) {
    struct Case {
        std::initializer_list<const char16_t*> in;
        Strings out;
    } cases[] = {
        {{u"--Language=0409"}, {"--language", "0409"}},
        {{u"-personalDir=\\Storage Card\\Data"}, {"-personaldir", "\\Storage Card\\Data"}},
        {{u"-Opt=a=B"}, {"-opt", "a=B"}},
        // An "=" as the last character does not split.
        {{u"--Language="}, {"--language="}},
        // Arguments that do not look like options keep their case; "-" and
        // "--" are not options.
        {{u"Map.YM3", u"-", u"--", u"-X"}, {"Map.YM3", "-", "--", "-x"}},
        {{u"A=B", u"-=X"}, {"A=B", "-", "X"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        GetOpt g;
        g.parse(strings(c.in), g.arguments());
        EXPECT_EQ(texts(g.arguments()), c.out);
    }
}

TEST(GetOptParse, EmptiesTheOutputFirstAndAcceptsItsOwnInput) {
    GetOpt g;
    Vector<String> out = strings({u"stale"});
    // The stale entry must be gone afterwards, as parse replaces the contents of out instead of
    // appending to them.
    g.parse(strings({u"-A"}), out);
    EXPECT_EQ(texts(out), Strings{"-a"});
    // Input and output are the same vector here. Without parse's internal copy the list would be
    // emptied before it was read, and the result would be empty instead of "-a".
    g.parse(out, out);
    EXPECT_EQ(texts(out), Strings{"-a"});
}

TEST(GetOptWalk, OptionsArgumentsAndFreeArguments) {
    struct Case {
        std::initializer_list<const char16_t*> in;
        Strings options;
        Strings free;
    } cases[] = {
        // "--" ends the options: -x behind it is free and never looked up.
        {{u"map.ym3", u"-mute", u"--", u"-x"}, {"4:"}, {"map.ym3", "-x"}},
        // Names match in any case, with one or two dashes.
        {{u"-language", u"1", u"-LANGUAGE", u"2", u"--Language", u"3"}, {"3:1", "3:2", "3:3"}, {}},
        {{u"--Language=0409"}, {"3:0409"}, {}},
        // A required argument may look like an option.
        {{u"-Language", u"-mute"}, {"3:-mute"}, {}},
        {{u"-personalDir", u"\\Storage Card\\Data", u"x"}, {"1:\\Storage Card\\Data"}, {"x"}},
        // Optional arguments stop at an option, at "--" and at the maximum.
        {{u"-pair", u"a", u"-b"}, {"5:a", "6:"}, {}},
        {{u"-p", u"a", u"b", u"c"}, {"5:a,b"}, {"c"}},
        {{u"-P", u"--", u"a"}, {"5:"}, {"a"}},
        {{u"-sandbox", u"--", u"-x"}, {"2:"}, {"-x"}},
        {{u"a", u"b", u"-", u"-mute", u"c"}, {"4:"}, {"a", "b", "-", "c"}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        Walk w = walk(c.in);
        EXPECT_EQ(w.error, "") << w.error;
        EXPECT_EQ(w.options, c.options);
        EXPECT_EQ(w.free, c.free);
    }
}

// optionsBefore holds the entries finished before the exception. In the first case "-mute" is
// recorded as "4:", then "--" stops the count for "-personalDir" at 0 of 1. "---sandbox" fails
// because at most two dashes are skipped, leaving "-sandbox" as the name.
TEST(GetOptWalk, ErrorsStopTheWalkWithTheirMessage) {
    struct Case {
        std::initializer_list<const char16_t*> in;
        Strings optionsBefore;
        std::string error;
    } cases[] = {
        {{u"-mute", u"-personalDir", u"--", u"x"}, {"4:"}, "Option -personaldir requires more arguments"},
        {{u"-Language"}, {}, "Option -language requires more arguments"},
        {{u"--Language="}, {}, "invalid parameter --language="},
        // Letters are looked up after lower-casing.
        {{u"-A"}, {}, "invalid parameter -a"},
        {{u"-bogus", u"-sandbox", u"map.ym3"}, {}, "invalid parameter -bogus"},
        {{u"-sandbox", u"---sandbox"}, {"2:"}, "invalid parameter ---sandbox"},
    };
    for (const Case& c : cases) {
        Walk w = walk(c.in);
        EXPECT_EQ(w.error, c.error);
        EXPECT_EQ(w.options, c.optionsBefore);
    }
}

TEST(GetOptWalk, ExceptionsBelongToTheOptionsFormatFamily) {
    GetOpt g;
    registerOptions(g);
    g.parse(strings({u"-nope"}), g.arguments());
    // Building the iterator is enough to throw, since it identifies the first option at once.
    EXPECT_THROW(GetOpt::Iterator(g, g.arguments()), GetOpt::InvalidArgumentException);
    try {
        GetOpt::Iterator it(g, g.arguments());
        FAIL();
    } catch (const os::FormatException& e) {
        // The handler catches by the base type, and the cast checks that the object's real type
        // still belongs to the narrower family.
        EXPECT_NE(dynamic_cast<const GetOpt::OptionsFormatException*>(&e), nullptr);
    }
    // parse empties the list first, so "-nope" no longer stands in front of the option under test.
    g.parse(strings({u"-personalDir"}), g.arguments());
    EXPECT_THROW(GetOpt::Iterator(g, g.arguments()), GetOpt::NotEnoughOptionArgumentsException);
}

TEST(GetOptRegister, RecordsAndErrors) {
    GetOpt g;
    g.addOption(7, u"personalDir", 0, 1, -1).addOption(8, String(), u'Q', 0, 3);
    // An ASSERT, because the lines below index both entries and must not run on a shorter table.
    ASSERT_EQ(g.options().size(), 2u);
    EXPECT_EQ(toUtf8(g.options()[0].name), "personaldir");
    EXPECT_EQ(g.options()[0].maxArguments, 1);  // -1 stands for the minimum
    EXPECT_EQ(g.options()[1].letter, u'Q');

    struct Case {
        const char16_t* name;
        char16_t letter;
        std::string message;
    } cases[] = {
        {u"PERSONALDIR", 0, "PERSONALDIR duplicated"},
        {u"other", u'Q', "Q duplicated"},
        {u"", 0, "Invalid/unrecognized option"},
    };
    // The messages quote the name as the caller wrote it, "PERSONALDIR", although the comparison
    // uses the lower-cased form. "other" passes the name check and is refused for its letter,
    // before anything is stored.
    for (const Case& c : cases) {
        try {
            g.addOption(9, String(c.name), c.letter, 0, 0);
            ADD_FAILURE() << c.message;
        } catch (const GetOpt::OptionsFormatException& e) {
            EXPECT_EQ(toUtf8(String(e.message())), c.message);
        }
    }
    EXPECT_THROW(g.addOption(9, u"personaldir", 0, 0, 0), GetOpt::DuplicateOptionException);
    EXPECT_THROW(g.addOption(9, String(), 0, 0, 0), GetOpt::InvalidOptionException);
    // A failed registration adds nothing.
    EXPECT_EQ(g.options().size(), 2u);
}

TEST(GetOptRegister, LetterRegisteredInUpperCaseIsNeverFound) {
    // Letters are kept as registered while arguments are lower-cased.
    GetOpt g;
    // Q and q are different keys, so the second registration is no duplicate. parse turns "-Q"
    // into "-q", which leads to the option with id 2.
    g.addOption(1, String(), u'Q', 0, 0).addOption(2, String(), u'q', 0, 0);
    g.parse(strings({u"-Q"}), g.arguments());
    GetOpt::Iterator it(g, g.arguments());
    EXPECT_EQ(it.id(), 2);
}

}  // namespace

}  // namespace os
