/*
 * Compiles expression strings into calculators, runs them and compares the results with fixed
 * values, with the same rules written as C++ lambdas, and with a second evaluator. The random test
 * ties the last part together: Generator writes a statement, Reference parses it into a RefNode
 * tree, and both sides start from equal variables before their results are compared. Reference
 * writes assignments into the test's own map, so that map also holds the expected final variables.
 * The tests build their own calculators, so no program or variable passes from one test to
 * another.
 */
#include "base/calculator/Calculator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/calculator/Grammar.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/text/String.h"

namespace os {

namespace {

// Widens one char to one char16_t with no decoding, so it suits ASCII text. Strings with other
// characters are written as u"" literals in the tests instead.
os::String text(const std::string& s) {
    std::u16string u(s.begin(), s.end());
    return os::String(u.c_str(), static_cast<std::uint32_t>(u.size()));
}

// When the name is absent, variableValue leaves the argument untouched, so -12345 comes back and
// the caller's own comparison fails as well. EXPECT is used because gtest's ASSERT macros cannot
// return from a function that gives a value.
std::int32_t valueOf(const os::Calculator& calculator, const char* name) {
    std::int32_t value = -12345;
    EXPECT_TRUE(calculator.variableValue(text(name), value)) << name;
    return value;
}

// The two tables are parallel: character i of lefts is the left side of expected[i], so index 15
// is M with "M=U" and index 16 is Z with "K#". Moving or adding a rule means changing both tables
// at the same position.
TEST(Calculator, RulesAreOrderedByLengthOfTheRightSide) {
    os::Calculator calculator;
    os::calc::Grammar grammar(calculator);
    const char* expected[] = {"U?U:U", "T||F", "F&&Q", "Q!=L", "L<=E", "L>=E", "QqL", "L<E", "L>E", "E+S",
                              "E-S",   "S*V",  "S/V",  "S%V",  "(U)",  "M=U",  "K#",  "!V",  "U",   "T",
                              "F",     "Q",    "L",    "E",    "S",    "V",    "M",   "c",   "m"};
    const char lefts[] = "UTFQLLQLLEESSSVMZVKUTFQLESVVM";
    // This has to stop the test on a mismatch, because the loop indexes both tables by the
    // grammar's own count and a larger count would read past their 29 entries.
    ASSERT_EQ(grammar.count(), 29u);
    for (std::uint32_t i = 0; i < grammar.count(); ++i) {
        EXPECT_EQ(os::testing::toUtf8(grammar.rule(i).right()), expected[i]) << i;
        EXPECT_EQ(grammar.rule(i).left(), static_cast<char16_t>(lefts[i])) << i;
    }
}

struct Evaluated {
    const char* expression;
    std::int32_t value;
};

TEST(Calculator, PrecedenceAndAssociativity) {
    // Many rows give another value if the grouping changes. "100/10/5" is 2 from the left but 50
    // from the right, "1||0&&0" would be 0 if "||" bound tighter, "1?2:3?4:5" would be 4 if
    // grouped to the left, and "!0+1" would be 0 if "!" took the whole sum.
    const Evaluated cases[] = {
        {"2*3+1", 7},
        {"1+2*3", 7},
        {"10-2-3", 5},
        {"100/10/5", 2},
        {"7/2", 3},
        {"10 % 4 * 3", 6},
        {"2+3*4-5", 9},
        {"(1+2)*3", 9},
        {"1+1==2 && 3>2", 1},
        {"1==2<3", 1},   // comparison before equality
        {"3!=3==0", 1},  // (3 != 3) == 0
        {"0||0&&1", 0},  // && before ||
        {"1||0&&0", 1},
        {"0&&0||1", 1},
        {"1?2:3?4:5", 2},  // ?: to the right
        {"0?2:0?4:5", 5},
        {"0?2:1?4:5", 4},
        {"1?0?6:7:8", 7},
        {"1+1?3:4", 3},
        {"!0+1", 2},  // ! on one primary
        {"!1==0", 1},
        {"!(1+1)", 0},
        {"!!7", 1},
        {"3>=3", 1},
        {"3<=2", 0},
        {"3>2", 1},
        {"2<3", 1},
        {"3==3", 1},
        {"3 = = 3", 1},  // two '=' tokens read as ==
        {"0x10", 16},
        {"2*0x1f", 62},
        {"007", 7},
        {"(0-7)/2", -3},  // truncation toward zero
        {"(0-7)%2", -1},  // the remainder has the sign of the dividend
        {"7%(0-2)", 1},
        {"2147483647+1", -2147483647 - 1},
        {"65536*65536", 0},
        {"(0-2147483647-1)/(0-1)", -2147483647 - 1},  // wraps instead of trapping
        {"(0-2147483647-1)%(0-1)", 0},
        {"\t1 +\t2", 3},
    };
    for (const Evaluated& c : cases) {
        // A new calculator for each row means the value can come only from that row's statement.
        os::Calculator calculator;
        ASSERT_TRUE(calculator.compile(text(c.expression))) << c.expression;
        EXPECT_EQ(calculator.evaluate(), c.value) << c.expression;
    }
}

TEST(Calculator, Assignment) {
    os::Calculator calculator;
    // The right "=" runs first: b takes 3, and that assignment's value, 3, goes into a.
    ASSERT_TRUE(calculator.compile(u"a = b = 3"));
    EXPECT_EQ(calculator.evaluate(), 3);
    EXPECT_EQ(valueOf(calculator, "a"), 3);
    EXPECT_EQ(valueOf(calculator, "b"), 3);

    // An assignment is a primary: it takes the whole conditional on its right.
    os::Calculator primary;
    // x takes the value of "2 ? 10 : 20", which is 10, and the sum is then 1 + 10.
    ASSERT_TRUE(primary.compile(u"1 + x = 2 ? 10 : 20"));
    EXPECT_EQ(primary.evaluate(), 11);
    EXPECT_EQ(valueOf(primary, "x"), 10);

    // "k = k + 1 = 5" reads as (k = k + 1) = 5: storing into a node that is
    // not a variable does nothing and gives that node's value, and the inner
    // assignment runs once.
    os::Calculator nested;
    ASSERT_TRUE(nested.compile(u"k = k + 1 = 5"));
    // k starts at 0 because compiling a name creates the variable with that value. The inner
    // assignment makes it 1, and the 5 is dropped. Had the inner assignment run twice, k would
    // already be 2 here.
    EXPECT_EQ(nested.evaluate(), 1);
    EXPECT_EQ(valueOf(nested, "k"), 1);
    EXPECT_EQ(nested.evaluate(), 2);
    EXPECT_EQ(valueOf(nested, "k"), 2);

    // Variables persist between evaluations; the program runs in order.
    os::Calculator counter;
    // Each evaluate runs both statements, so k goes 0, 1, 2 and the results are 10 and 20. After
    // setVariable stores 100, the first statement still runs before the second reads k, which
    // gives 101 * 10.
    ASSERT_TRUE(counter.compile(u"k = k + 1"));
    ASSERT_TRUE(counter.compile(u"k * 10"));
    EXPECT_EQ(counter.evaluate(), 10);
    EXPECT_EQ(counter.evaluate(), 20);
    counter.setVariable(u"k", 100);
    EXPECT_EQ(counter.evaluate(), 1010);
}

TEST(Calculator, StatementsThatDoNotCompile) {
    // "1 = 2" and "(n) = 2" fail because the left of "=" must be a variable or another assignment,
    // as in the rule "M=U". A number or a parenthesised expression does not qualify, even when
    // only a variable is inside.
    const char* cases[] = {
        "",        "   ",     "-7",    "n * -1", "n +",   "(n",    "n)",    "()",    "1.5",   "n_x", "n\r",
        "n\n",     "n\n+1",   "1 2",   "n n",    "n ? 1", "n : 1", "n # 1", "#",     "n=",    "=1",  "1 = 2",
        "(n) = 2", "n !== 1", "\"n\"", "n $ 1",  "n && ", "|| n",  "n | 1", "n & 1", "n ^ 1", "n,1",
    };
    for (const char* c : cases) {
        os::Calculator calculator;
        // A good statement goes in first, so a failed compile can be seen to leave the program as
        // it was: the count stays 1 and the value stays 5.
        ASSERT_TRUE(calculator.compile(u"5"));
        EXPECT_FALSE(calculator.compile(text(c))) << c;
        EXPECT_EQ(calculator.statementCount(), 1u) << c;
        EXPECT_EQ(calculator.evaluate(), 5) << c;
    }

    // Text outside ASCII is refused, including text whose code-page bytes
    // would read as UTF-8 for a letter of the grammar.
    const char16_t* foreign[] = {u"n \u2260 1", u"\u00e9", u"\u00e0\u0081\u00ae != 1", u"n != 1\u00a0"};
    // The last entry ends in a no-break space, which is refused, although tabs and ordinary spaces
    // count as blanks.
    for (const char16_t* c : foreign) {
        os::Calculator calculator;
        EXPECT_FALSE(calculator.compile(c));
        EXPECT_EQ(calculator.statementCount(), 0u);
    }
}

TEST(Calculator, DivisionByZeroThrowsUnlessSkipped) {
    // n is never set, so it holds the 0 it was created with. In "0 || 5/n" the left side is false,
    // which forces the right side to run and divide by zero.
    for (const char* expression : {"n/0", "n%0", "1/(n-n)", "0 || 5/n"}) {
        os::Calculator calculator;
        ASSERT_TRUE(calculator.compile(text(expression))) << expression;
        // A try block is used so that the message can be compared too. Getting past evaluate() is
        // itself a failure.
        try {
            calculator.evaluate();
            ADD_FAILURE() << "no exception for " << expression;
        } catch (const os::CalculatorException& e) {
            EXPECT_EQ(os::String(e.message()), os::String(u"Calculator format exception"));
        }
    }
    // Short-circuit operators and the conditional do not evaluate what they
    // skip.
    const Evaluated skipped[] = {
        {"0 && 1/0", 0}, {"1 || 1/0", 1}, {"1 ? 2 : 1/0", 2}, {"0 ? 1/0 : 3", 3}, {"0 && (z = 4)", 0},
    };
    for (const Evaluated& c : skipped) {
        os::Calculator calculator;
        ASSERT_TRUE(calculator.compile(text(c.expression))) << c.expression;
        EXPECT_EQ(calculator.evaluate(), c.value) << c.expression;
    }
    os::Calculator assigned;
    ASSERT_TRUE(assigned.compile(u"0 && (z = 4)"));
    assigned.evaluate();
    // Compiling creates z with 0 even though the assignment to it is skipped. A lookup that failed
    // would mean z was not created, and a 4 would mean the right side had run.
    EXPECT_EQ(valueOf(assigned, "z"), 0);
}

TEST(Calculator, EmptyProgramUnknownNamesAndClear) {
    os::Calculator calculator;
    EXPECT_EQ(calculator.evaluate(), 0);
    // The 7 is a marker: a failed lookup must leave the caller's variable untouched.
    std::int32_t value = 7;
    EXPECT_FALSE(calculator.variableValue(u"never", value));
    EXPECT_EQ(value, 7);

    // Merely naming a variable in a compiled statement creates it, so the lookup that failed above
    // now succeeds and gives 0.
    ASSERT_TRUE(calculator.compile(u"never"));
    EXPECT_EQ(calculator.evaluate(), 0);
    EXPECT_EQ(valueOf(calculator, "never"), 0);

    // The compiled statement sees the new value without being compiled again, since setVariable
    // finds the existing variable by name and changes it in place.
    calculator.setVariable(u"never", 9);
    EXPECT_EQ(calculator.evaluate(), 9);
    calculator.clear();
    EXPECT_EQ(calculator.statementCount(), 0u);
    EXPECT_EQ(calculator.evaluate(), 0);
    EXPECT_FALSE(calculator.variableValue(u"never", value));
}

// Statements as long as a catalogue header may hold (5119 bytes) build deep
// trees; they compile, run and are freed.
TEST(Calculator, LongStatements) {
    // This calculator yields only its last statement's value, n in 2000 pairs of parentheses. The
    // other two shapes get their results checked in calculators of their own below.
    os::Calculator calculator;
    ASSERT_TRUE(calculator.compile(text(std::string(2500, '!') + "n")));
    std::string sum = "1";
    // The loop adds 1999 times "+1" to the first "1", so the sum is 2000 and the text is 3999
    // characters long. Left association makes this a tree that is deep on its left side.
    for (int i = 1; i < 2000; ++i) sum += "+1";
    ASSERT_TRUE(calculator.compile(text(sum)));
    ASSERT_TRUE(calculator.compile(text(std::string(2000, '(') + "n" + std::string(2000, ')'))));
    calculator.setVariable(u"n", 3);
    EXPECT_EQ(calculator.evaluate(), 3);
    os::Calculator nots;
    // An odd number of "!" on 0 gives 1. An even number would give 0.
    ASSERT_TRUE(nots.compile(text(std::string(2501, '!') + "0")));
    EXPECT_EQ(nots.evaluate(), 1);
    os::Calculator sums;
    ASSERT_TRUE(sums.compile(text(sum)));
    EXPECT_EQ(sums.evaluate(), 2000);
}

// --- Plural rules of gettext catalogues ---------------------------------------

struct PluralRule {
    const char* name;
    const char* nplurals;
    const char* plural;
    // The value the "nplurals" variable must hold once the program has run.
    std::int32_t forms;
    // The same rule written in C++, so the expected index follows from the C++ compiler's own
    // precedence and not from a hand-made list.
    std::function<std::int32_t(std::int32_t)> reference;
};

TEST(Calculator, PluralRules) {
    const PluralRule rules[] = {
        {"Germanic", "nplurals=2", "plural=(n != 1)", 2, [](std::int32_t n) { return n != 1 ? 1 : 0; }},
        {"French", "nplurals=2", "plural=(n > 1)", 2, [](std::int32_t n) { return n > 1 ? 1 : 0; }},
        {"Japanese", "nplurals=1", "plural=0", 1, [](std::int32_t) { return 0; }},
        {"Russian", "nplurals=3",
         "plural=n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2", 3,
         [](std::int32_t n) {
             // For n = 22 the first test fails, 22 % 10 is 2 and 22 % 100 is at least 20, which
             // gives 1. For n = 12 the last digit is also 2, but 12 is neither below 10 nor at
             // least 20, which gives 2.
             return n % 10 == 1 && n % 100 != 11                                    ? 0
                    : n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20) ? 1
                                                                                    : 2;
         }},
        {"Czech", "nplurals=3", "plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2", 3,
         [](std::int32_t n) { return n == 1               ? 0
                                     : (n >= 2 && n <= 4) ? 1
                                                          : 2; }},
        {"Polish", "nplurals=3", "plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)",
         3,
         [](std::int32_t n) {
             return n == 1 ? 0 : n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20) ? 1 : 2;
         }},
        {"Latvian", "nplurals=3", "plural=(n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2)", 3,
         [](std::int32_t n) { return n % 10 == 1 && n % 100 != 11 ? 0
                                     : n != 0                     ? 1
                                                                  : 2; }},
        {"Slovenian", "nplurals=4", "plural=(n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3)", 4,
         [](std::int32_t n) {
             return n % 100 == 1 ? 0 : n % 100 == 2 ? 1 : n % 100 == 3 || n % 100 == 4 ? 2 : 3;
         }},
        {"Irish", "nplurals=5", "plural=n==1 ? 0 : n==2 ? 1 : (n>2 && n<7) ? 2 :(n>6 && n<11) ? 3 : 4", 5,
         [](std::int32_t n) {
             // The ranges meet without a gap: 6 still satisfies n < 7 and gives 2, while 7 is the
             // first to reach n > 6 and gives 3.
             return n == 1 ? 0 : n == 2 ? 1 : (n > 2 && n < 7) ? 2 : (n > 6 && n < 11) ? 3 : 4;
         }},
        {"Arabic", "nplurals=6",
         "plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5)", 6,
         [](std::int32_t n) {
             // The chain relies on its order. The final 5 is left for counts from 100 up whose n %
             // 100 is 0, 1 or 2, such as 101, because 0, 1 and 2 themselves were taken by the
             // first three tests.
             return n == 0                          ? 0
                    : n == 1                        ? 1
                    : n == 2                        ? 2
                    : n % 100 >= 3 && n % 100 <= 10 ? 3
                    : n % 100 >= 11                 ? 4
                                                    : 5;
         }},
    };
    for (const PluralRule& rule : rules) {
        // As the catalogue reader does: the default rule, then the header's
        // two statements; the last one decides.
        os::Calculator calculator;
        // The order is significant, because evaluate returns the value of the last statement.
        // Compiling "nplurals=" after "plural=" would make each result the number of forms and not
        // the index.
        ASSERT_TRUE(calculator.compile(u"n != 1"));
        ASSERT_TRUE(calculator.compile(text(rule.nplurals))) << rule.name;
        ASSERT_TRUE(calculator.compile(text(rule.plural))) << rule.name;
        for (std::int32_t n = 0; n <= 30; ++n) {
            calculator.setVariable(u"n", n);
            EXPECT_EQ(calculator.evaluate(), rule.reference(n)) << rule.name << " n=" << n;
        }
        // Counts above 99 tell n % 10 and n % 100 apart from n itself. In the Russian rule 111
        // ends in 1 but has 111 % 100 == 11, so it gives 2, while 121 gives 0.
        for (std::int32_t n : {101, 111, 112, 121, 1000001}) {
            calculator.setVariable(u"n", n);
            EXPECT_EQ(calculator.evaluate(), rule.reference(n)) << rule.name << " n=" << n;
        }
        // Compiling only creates the variable with 0. It takes its number when the program runs,
        // so this check has to come after an evaluate.
        EXPECT_EQ(valueOf(calculator, "nplurals"), rule.forms) << rule.name;
    }

    // The worked example: n = 1, 2, 5, 11, 21, 22, 25.
    os::Calculator russian;
    ASSERT_TRUE(russian.compile(u"nplurals=3"));
    ASSERT_TRUE(russian.compile(
        u"plural=n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2"));
    // 11 ends in 1, but 11 % 100 is 11, so it fails the first test. It fails the second as well,
    // since 1 is below 2, and gives 2. 25 also gives 2, because its last digit is above 4.
    const std::pair<std::int32_t, std::int32_t> expected[] = {{1, 0},  {2, 1},  {5, 2}, {11, 2},
                                                              {21, 0}, {22, 1}, {25, 2}};
    for (auto [n, form] : expected) {
        russian.setVariable(u"n", n);
        EXPECT_EQ(russian.evaluate(), form) << n;
    }
    EXPECT_EQ(valueOf(russian, "nplurals"), 3);

    os::Calculator english;
    ASSERT_TRUE(english.compile(u"n != 1"));
    english.setVariable(u"n", 1);
    EXPECT_EQ(english.evaluate(), 0);
    english.setVariable(u"n", 0);
    EXPECT_EQ(english.evaluate(), 1);
}

// --- Differential test against a small recursive-descent evaluator ------------
//
// The reference reads the operators with the precedence and associativity of
// C (with "!" on one primary and an assignment standing for a primary, as the
// calculator's grammar has them) and evaluates with the same 32-bit rules.

struct DivideByZero {};

// Which fields count depends on op: 'c' uses value, 'v' uses name, '!' uses a alone, '?' uses a, b
// and c, and the rest use a and b. For '=' the a node must be a 'v', since evaluate reads its
// name. Comparisons are coded 'q' for "==", 'n' for "!=", 'l' for "<=" and 'g' for ">=".
struct RefNode {
    char op = 0;  // 'c' number, 'v' variable, '=' assignment, '?' conditional, '!' not, else binary
    std::string name;
    std::int32_t value = 0;
    std::unique_ptr<RefNode> a, b, c;
};

// The source is copied, but the variable map is held by reference, so the caller's map must
// outlive this object and is changed by evaluate.
class Reference {
public:
    Reference(const std::string& source, std::map<std::string, std::int32_t>& variables)
        : s_(source), variables_(variables) {}

    // Returns null when text is left over after a complete expression, so a statement that was
    // read only in part cannot pass as parsed.
    std::unique_ptr<RefNode> parse() {
        auto node = conditional();
        skip();
        return pos_ == s_.size() ? std::move(node) : nullptr;
    }

    std::int32_t evaluate(const RefNode& n) {
        // Arithmetic goes through unsigned values, where wrapping is defined. Signed overflow is
        // undefined behaviour in C++.
        auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
        switch (n.op) {
        case 'c':
            return n.value;
        case 'v':
            return variables_[n.name];
        case '=': {
            // The right side is evaluated before the store, so "a = a + 1" reads the old a. The
            // stored value is also the result, which is what makes chained assignments work.
            std::int32_t v = evaluate(*n.b);
            variables_[n.a->name] = v;
            return v;
        }
        case '?':
            return evaluate(*n.a) ? evaluate(*n.b) : evaluate(*n.c);
        case '!':
            return evaluate(*n.a) == 0;
        case '&':
            // C++'s own "&&" keeps b from being evaluated when a is 0, so a division by zero or an
            // assignment in b is skipped too. The "||" and "?:" cases work the same way.
            return evaluate(*n.a) != 0 && evaluate(*n.b) != 0;
        case '|':
            return evaluate(*n.a) != 0 || evaluate(*n.b) != 0;
        default:
            break;
        }
        // The left operand is evaluated first, in a statement of its own, because operands may
        // contain assignments: with a = 3, "(a = 2) + a" must give 4.
        const std::int32_t x = evaluate(*n.a);
        const std::int32_t y = evaluate(*n.b);
        switch (n.op) {
        case '+':
            return static_cast<std::int32_t>(u(x) + u(y));
        case '-':
            return static_cast<std::int32_t>(u(x) - u(y));
        case '*':
            return static_cast<std::int32_t>(u(x) * u(y));
        case '/':
            if (y == 0) throw DivideByZero();
            // The lowest 32-bit value divided by -1 does not fit and would be undefined in C++.
            // Unsigned negation wraps it back to itself, and for other values it gives the
            // ordinary quotient.
            return y == -1 ? static_cast<std::int32_t>(0u - u(x)) : x / y;
        case '%':
            if (y == 0) throw DivideByZero();
            return y == -1 ? 0 : x % y;
        case 'q':
            return x == y;
        case 'n':
            return x != y;
        case '<':
            return x < y;
        case '>':
            return x > y;
        case 'l':
            return x <= y;
        case 'g':
            return x >= y;
        }
        ADD_FAILURE() << "unknown operator " << n.op;
        return 0;
    }

private:
    void skip() {
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    }
    // Skips blanks, then takes the token if the text continues with it. On failure only the blanks
    // are consumed, so callers can try one token after another. It matches prefixes, so a longer
    // token has to be tried before a shorter one that begins it.
    bool accept(const char* token) {
        skip();
        const std::size_t n = std::char_traits<char>::length(token);
        if (s_.compare(pos_, n, token) != 0) return false;
        pos_ += n;
        return true;
    }
    static std::unique_ptr<RefNode> make(char op, std::unique_ptr<RefNode> a, std::unique_ptr<RefNode> b) {
        auto n = std::make_unique<RefNode>();
        n->op = op;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }
    // Both branches call conditional again, which makes "?:" associate to the right: "1?2:3?4:5"
    // reads "3?4:5" as the else branch.
    std::unique_ptr<RefNode> conditional() {
        auto condition = orExpression();
        if (!accept("?")) return condition;
        auto yes = conditional();
        if (!accept(":")) ADD_FAILURE() << "reference: ':' missing in " << s_;
        auto no = conditional();
        auto n = make('?', std::move(condition), std::move(yes));
        n->c = std::move(no);
        return n;
    }
    std::unique_ptr<RefNode> orExpression() {
        // Each turn makes the tree built so far the left child of a new node, so "a||b||c" becomes
        // (a||b)||c. The tighter levels below build left association the same way.
        auto left = andExpression();
        while (accept("||")) left = make('|', std::move(left), andExpression());
        return left;
    }
    std::unique_ptr<RefNode> andExpression() {
        auto left = equality();
        while (accept("&&")) left = make('&', std::move(left), equality());
        return left;
    }
    std::unique_ptr<RefNode> equality() {
        auto left = relation();
        for (;;) {
            if (accept("=="))
                left = make('q', std::move(left), relation());
            else if (accept("!="))
                left = make('n', std::move(left), relation());
            else
                return left;
        }
    }
    std::unique_ptr<RefNode> relation() {
        auto left = additive();
        for (;;) {
            // "<=" and ">=" must be tried before "<" and ">", or "<" would match the start of "<="
            // and leave a stray "=" for the next operand.
            if (accept("<="))
                left = make('l', std::move(left), additive());
            else if (accept(">="))
                left = make('g', std::move(left), additive());
            else if (accept("<"))
                left = make('<', std::move(left), additive());
            else if (accept(">"))
                left = make('>', std::move(left), additive());
            else
                return left;
        }
    }
    std::unique_ptr<RefNode> additive() {
        auto left = multiplicative();
        for (;;) {
            if (accept("+"))
                left = make('+', std::move(left), multiplicative());
            else if (accept("-"))
                left = make('-', std::move(left), multiplicative());
            else
                return left;
        }
    }
    std::unique_ptr<RefNode> multiplicative() {
        auto left = unary();
        for (;;) {
            if (accept("*"))
                left = make('*', std::move(left), unary());
            else if (accept("/"))
                left = make('/', std::move(left), unary());
            else if (accept("%"))
                left = make('%', std::move(left), unary());
            else
                return left;
        }
    }
    std::unique_ptr<RefNode> unary() {
        // The operand is another unary, so "!!7" nests, and it stops before any binary operator:
        // "!0+1" is read as (!0)+1.
        if (accept("!")) return make('!', unary(), nullptr);
        return primary();
    }
    std::unique_ptr<RefNode> primary() {
        skip();
        if (accept("(")) {
            auto inner = conditional();
            if (!accept(")")) ADD_FAILURE() << "reference: ')' missing in " << s_;
            return inner;
        }
        auto n = std::make_unique<RefNode>();
        // This must come before the decimal branch, which would read the 0 of "0x1f" as a whole
        // number and stop at the x. Other leading zeros mean nothing, so "007" is 7.
        if (accept("0x")) {
            n->op = 'c';
            std::uint32_t v = 0;
            while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_])))
                v = v * 16 + static_cast<std::uint32_t>(std::stoi(std::string(1, s_[pos_++]), nullptr, 16));
            n->value = static_cast<std::int32_t>(v);
            return n;
        }
        if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            n->op = 'c';
            std::uint32_t v = 0;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
                v = v * 10 + static_cast<std::uint32_t>(s_[pos_++] - '0');
            n->value = static_cast<std::int32_t>(v);
            return n;
        }
        n->op = 'v';
        while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) n->name += s_[pos_++];
        if (n->name.empty()) ADD_FAILURE() << "reference: no primary at " << pos_ << " in " << s_;
        // "==" is equality, not an assignment.
        skip();
        // The right side is a whole conditional and not just the next operand, so in "1 + x = 2 ?
        // 10 : 20" everything after the "=" belongs to x.
        if (s_.compare(pos_, 2, "==") != 0 && accept("=")) return make('=', std::move(n), conditional());
        return n;
    }

    std::string s_;
    std::size_t pos_ = 0;
    std::map<std::string, std::int32_t>& variables_;
};

// Random statements of the calculator's grammar.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    // The depth of 4 bounds nesting: branches, parentheses, assigned values and later operands of
    // a chain get one less, and at 0 a primary is just a number or a name.
    std::string statement() { return conditional(4); }

private:
    // Gives 0 to n - 1, so n must be at least 1.
    int pick(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }
    std::string gap() { return pick(2) ? " " : ""; }
    std::string join(const std::string& a, const char* op, const std::string& b) {
        return a + gap() + op + gap() + b;
    }

    std::string conditional(int depth) {
        std::string s = orExpression(depth);
        if (depth > 0 && pick(5) == 0)
            s = join(join(s, "?", conditional(depth - 1)), ":", conditional(depth - 1));
        return s;
    }
    // Writes one precedence level: operands come from next, the tighter level, joined by operators
    // drawn from ops, which must not be empty. The first operand keeps the depth and later ones
    // get one less. There are at most two operators, and none at depth 0, where depth - 1 would be
    // negative.
    template <class Next>
    std::string chain(int depth, const std::vector<const char*>& ops, Next next) {
        std::string s = next(depth);
        const int extra = depth > 0 ? pick(3) : 0;
        for (int i = 0; i < extra && pick(2); ++i)
            s = join(s, ops[pick(static_cast<int>(ops.size()))], next(depth - 1));
        return s;
    }
    std::string orExpression(int d) {
        return chain(d, {"||"}, [this](int x) { return andExpression(x); });
    }
    std::string andExpression(int d) {
        return chain(d, {"&&"}, [this](int x) { return equality(x); });
    }
    std::string equality(int d) {
        return chain(d, {"==", "!="}, [this](int x) { return relation(x); });
    }
    std::string relation(int d) {
        return chain(d, {"<", ">", "<=", ">="}, [this](int x) { return additive(x); });
    }
    std::string additive(int d) {
        return chain(d, {"+", "-"}, [this](int x) { return multiplicative(x); });
    }
    std::string multiplicative(int d) {
        return chain(d, {"*", "/", "%"}, [this](int x) { return unary(x); });
    }
    std::string unary(int depth) {
        if (pick(6) == 0) return "!" + gap() + unary(depth);
        return primary(depth);
    }
    std::string primary(int depth) {
        // At depth 0 only kinds 0 to 5 can come up, and these do not recurse. Above that, one in
        // ten is an assignment and three in ten are parenthesised.
        const int kind = pick(depth > 0 ? 10 : 6);
        static const char* names[] = {"a", "b", "n"};
        switch (kind) {
        case 0:
        case 1:
        case 2:
            // The small range makes 0 a frequent operand, which is how divisions by zero arise.
            return std::to_string(pick(12));
        case 3:
            // One time in four this is the largest signed 32-bit value, so sums and products are
            // likely to wrap.
            return pick(4) ? std::to_string(pick(200)) : "0x7fffffff";
        case 4:
        case 5:
            return names[pick(3)];
        case 6:
            // The left side is a bare name. Reference cannot read the "k = k + 1 = 5" form, so the
            // generator must not produce it.
            return join(names[pick(3)], "=", conditional(depth - 1));
        default:
            return "(" + gap() + conditional(depth - 1) + gap() + ")";
        }
    }

    std::mt19937 random_;
};

TEST(Calculator, AgreesWithAReferenceOnRandomStatements) {
    // The fixed seed lets a failing statement be reproduced by running the same build again.
    Generator generator(20261214);
    int evaluated = 0;
    int divisions = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::string source = generator.statement();
        // b starts negative because the grammar has no unary minus. This brings negative operands
        // into division and remainder.
        std::map<std::string, std::int32_t> variables{{"a", 3}, {"b", -5}, {"n", 7}};
        Reference reference(source, variables);
        std::unique_ptr<RefNode> tree = reference.parse();
        ASSERT_TRUE(tree) << "reference cannot read " << source;

        os::Calculator calculator;
        ASSERT_TRUE(calculator.compile(text(source))) << source;
        // This must run before reference.evaluate, which writes assignments into the same map.
        // Afterwards the calculator would start from the final values and not from the initial
        // ones.
        for (const auto& [name, value] : variables) calculator.setVariable(text(name), value);

        bool referenceThrew = false;
        std::int32_t expected = 0;
        try {
            expected = reference.evaluate(*tree);
        } catch (const DivideByZero&) {
            referenceThrew = true;
        }
        bool calculatorThrew = false;
        std::int32_t actual = 0;
        try {
            actual = calculator.evaluate();
        } catch (const os::CalculatorException&) {
            calculatorThrew = true;
        }
        // Both sides must agree on whether a division by zero is reached, which also checks that
        // they skip the same operands.
        ASSERT_EQ(calculatorThrew, referenceThrew) << source;
        if (referenceThrew) {
            ++divisions;
            // After a throw there is no result to compare, and the variables are not compared
            // either.
            continue;
        }
        ++evaluated;
        ASSERT_EQ(actual, expected) << source;
        // The map now holds what Reference assigned, so this compares side effects as well as the
        // result. All three names can be found even if the statement omits them, because
        // setVariable created them.
        for (const auto& [name, value] : variables)
            EXPECT_EQ(valueOf(calculator, name.c_str()), value) << source;
    }
    // The mix reaches both outcomes.
    EXPECT_GT(evaluated, 1000);
    // Every statement adds to one of the two counters. These floors fail the test if a change to
    // Generator leaves nearly all statements dividing by zero, or nearly none.
    EXPECT_GT(divisions, 10);
}

}  // namespace

}  // namespace os
