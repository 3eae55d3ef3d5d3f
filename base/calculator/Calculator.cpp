/*
 * Compiles statements of integer arithmetic, comparison, logic and assignment into trees of nodes
 * and evaluates them later. compile() reads the text through a Lexer, TokenSource turns each token
 * into a one-character symbol, and Parser shifts and reduces these by the rules of Grammar, whose
 * build() methods make the nodes. Each statement that parses is appended to the program, and
 * evaluate() runs them all in order and returns the last value. Variables live in one table by
 * name and are shared by all trees, so a value assigned in one statement is seen by the next.
 */
#include "base/calculator/Calculator.h"

#include <new>

#include "base/calculator/Grammar.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "base/text/Tokenizer.h"

namespace os {

namespace {

enum OperatorCode : std::int32_t {
    kAdd = 0,
    kSubtract = 1,
    kMultiply = 2,
    kDivide = 3,
    kRemainder = 4,
    kEqual = 5,
    kNotEqual = 6,
    kGreater = 7,
    kLess = 8,
    kGreaterOrEqual = 9,
    kLessOrEqual = 10,
    kAnd = 11,
    kOr = 12,
    kNot = 13,
    kAssign = 14,
    kConditional = 15,
};

// A line end read by the lexer: no rule has it, so a statement holding one
// never reduces.
constexpr char16_t kLineEndSymbol = u'\n';
// A '#' typed in the text must not pass for the end of the input (which would
// drop the rest of the text); it gets a symbol that no rule has either.
constexpr char16_t kStraySymbol = u'\uFFFF';

// Raised only while a tree is evaluated, so a division by zero compiles without complaint and the
// exception leaves Calculator::evaluate().
[[noreturn]] void throwCalculatorException() { throw CalculatorException(u"Calculator format exception"); }

class ConstantNode final : public CalculatorNode {
public:
    explicit ConstantNode(std::int32_t value) : value_(value) {}
    std::int32_t evaluate() override { return value_; }

private:
    std::int32_t value_;
};

// Applies one operator to up to three operands, where an operand that was not set counts as 0.
// Comparisons and logical operators give 1 or 0.
class OperatorNode final : public CalculatorNode {
public:
    explicit OperatorNode(std::int32_t code) : code_(code) {}

    // The index must be below 3; OperatorRule::build stops at three operands for this reason.
    void setOperand(std::uint32_t i, RefPtr<CalculatorNode> node) { operands_[i] = std::move(node); }

    std::int32_t evaluate() override {
        // Has to come before operand 0 is evaluated below, or a nested assignment used as the
        // target would run an extra time.
        if (code_ == kAssign) {
            // The target is evaluated once, after the assignment: the
            // grammar reads "k = k + 1 = 5" as (k = k + 1) = 5, and the inner
            // assignment must run once, not twice.
            const std::int32_t b = value(1);
            if (!operands_[0]) return 0;
            // A target that is itself an assignment takes no value, as operator nodes inherit the
            // empty assign(). With k at 2, "k = k + 1 = 5" drops the 5, runs the inner assignment
            // and gives 3.
            operands_[0]->assign(b);
            return operands_[0]->evaluate();
        }
        const std::int32_t a = value(0);
        switch (code_) {
        // These cases evaluate their further operands only when needed, which is why operand 1 is
        // not fetched before the switch. "0 && 1 / 0" gives 0 and throws nothing, and a
        // conditional runs the assignments of the chosen branch alone.
        case kAnd:
            return a != 0 && value(1) != 0 ? 1 : 0;
        case kOr:
            return a != 0 || value(1) != 0 ? 1 : 0;
        case kNot:
            return a == 0 ? 1 : 0;
        case kConditional:
            return a != 0 ? value(1) : value(2);
        default:
            break;
        }
        const std::int32_t b = value(1);
        // Signed overflow is undefined in C++, so sums, differences and products are formed
        // unsigned and wrap: 2147483647 + 1 gives -2147483648.
        const std::uint32_t ua = static_cast<std::uint32_t>(a);
        const std::uint32_t ub = static_cast<std::uint32_t>(b);
        switch (code_) {
        case kAdd:
            return static_cast<std::int32_t>(ua + ub);
        case kSubtract:
            return static_cast<std::int32_t>(ua - ub);
        case kMultiply:
            return static_cast<std::int32_t>(ua * ub);
        case kDivide:
            if (b == 0) throwCalculatorException();
            // The one quotient that does not fit wraps, as the other
            // operators do, instead of trapping.
            if (b == -1) return static_cast<std::int32_t>(0u - ua);
            // Division truncates towards zero, and the remainder takes the sign of the left
            // operand: for -7 and 2 they are -3 and -1.
            return a / b;
        case kRemainder:
            if (b == 0) throwCalculatorException();
            // The remainder by -1 is 0 for every left operand. It is answered here because the
            // smallest integer % -1 is undefined and can trap just as the division does.
            if (b == -1) return 0;
            return a % b;
        case kEqual:
            return a == b ? 1 : 0;
        case kNotEqual:
            return a != b ? 1 : 0;
        case kGreater:
            return a > b ? 1 : 0;
        case kLess:
            return a < b ? 1 : 0;
        case kGreaterOrEqual:
            return a >= b ? 1 : 0;
        case kLessOrEqual:
            return a <= b ? 1 : 0;
        default:
            return 0;
        }
    }

private:
    std::int32_t value(std::uint32_t i) { return operands_[i] ? operands_[i]->evaluate() : 0; }

    std::int32_t code_;
    RefPtr<CalculatorNode> operands_[3];
};

}  // namespace

// --- Nodes ---------------------------------------------------------------------

CalculatorNode::~CalculatorNode() = default;

// The default ignores the value, so a node that is no variable can stand as a target without harm.
void CalculatorNode::assign(std::int32_t) {}

CalculatorVariable::CalculatorVariable(const String& name, std::int32_t value) : value_(value), name_(name) {}

CalculatorVariable::~CalculatorVariable() = default;

// --- Grammar -------------------------------------------------------------------

namespace calc {

namespace {

// Hands up the first node among the matched entries, from the top down.
class PassRule final : public GrammarRule {
public:
    using GrammarRule::GrammarRule;
    // Brackets and the end symbol carry no node and are stepped over: for "(U)" the search passes
    // the closing bracket and hands up the node of U unchanged, so brackets leave no trace in the
    // tree.
    bool build(ParserEntry* matched, std::uint32_t count, ParserEntry& out) override {
        for (std::uint32_t i = count; i > 0; --i) {
            if (matched[i - 1].kind == ParserEntry::kNode) {
                out.kind = ParserEntry::kNode;
                out.node = matched[i - 1].node;
                return true;
            }
        }
        // Having found no node is not reported as an error here; out is left as it came, and
        // Parser::run checks the kind of the final entry.
        return true;
    }
};

class ConstantRule final : public GrammarRule {
public:
    using GrammarRule::GrammarRule;
    bool build(ParserEntry* matched, std::uint32_t count, ParserEntry& out) override {
        out.kind = ParserEntry::kNode;
        out.node = RefPtr<CalculatorNode>::adopt(new ConstantNode(matched[count - 1].number));
        return true;
    }
};

// Turns a name into the table's own variable node, creating it on first mention. Naming an unknown
// variable is therefore no error: it reads as 0.
class VariableRule final : public GrammarRule {
public:
    VariableRule(const char16_t* text, Calculator& calculator) : GrammarRule(text), calculator_(calculator) {}
    bool build(ParserEntry* matched, std::uint32_t count, ParserEntry& out) override {
        CalculatorVariable* variable = calculator_.variable(matched[count - 1].name);
        // Null means that the table could not store a new variable; the whole statement then fails
        // to compile.
        if (!variable) return false;
        out.kind = ParserEntry::kNode;
        // The tree shares the node with the table and does not copy its value. Every statement
        // that names the variable reads and writes the same one, also when setVariable changes it
        // after compiling.
        out.node = RefPtr<CalculatorNode>(variable);
        return true;
    }

private:
    Calculator& calculator_;
};

class OperatorRule final : public GrammarRule {
public:
    OperatorRule(const char16_t* text, std::int32_t code, Calculator& calculator)
        : GrammarRule(text), code_(code), calculator_(calculator) {}
    // Collects the operands from left to right. Operator symbols have the kind kEmpty and are
    // skipped without using an index, so "U?U:U" with its five entries fills the operands 0, 1 and
    // 2: condition, first branch, second branch.
    bool build(ParserEntry* matched, std::uint32_t count, ParserEntry& out) override {
        RefPtr<OperatorNode> node = RefPtr<OperatorNode>::adopt(new OperatorNode(code_));
        std::uint32_t operands = 0;
        for (std::uint32_t i = 0; i < count && operands < 3; ++i) {
            const ParserEntry& entry = matched[i];
            RefPtr<CalculatorNode> operand;
            switch (entry.kind) {
            case ParserEntry::kEmpty:
                continue;
            case ParserEntry::kNumber:
                operand = RefPtr<CalculatorNode>::adopt(new ConstantNode(entry.number));
                break;
            case ParserEntry::kName: {
                CalculatorVariable* variable = calculator_.variable(entry.name);
                if (!variable) return false;
                operand = RefPtr<CalculatorNode>(variable);
                break;
            }
            case ParserEntry::kNode:
                operand = entry.node;
                break;
            }
            node->setOperand(operands++, std::move(operand));
        }
        out.kind = ParserEntry::kNode;
        // Takes a reference of its own under the base type, which keeps the node alive when the
        // local pointer goes at the return.
        out.node = RefPtr<CalculatorNode>(node.get());
        return true;
    }

private:
    std::int32_t code_;
    Calculator& calculator_;
};

}  // namespace

// The text is the left symbol, a colon and the right-hand side. Only the colon at index 1
// separates: "U:U?U:U" gives left U and right "U?U:U".
GrammarRule::GrammarRule(const char16_t* text) : left_(text[0]), right_(text + 2) {}

GrammarRule::~GrammarRule() = default;

// Capital letters are intermediate results, one per level of precedence from U (conditional,
// loosest) down to V; m is a name, c a number, q the operator == and # the end of the text. A
// level refers to the next tighter one for its right operand, so 8 - 3 - 2 is (8 - 3) - 2 = 3.
// Symbols are single characters, so a new operator must not reuse one of these letters.
Grammar::Grammar(Calculator& calculator) {
    add(new PassRule(u"Z:K#"));
    add(new PassRule(u"K:U"));
    add(new OperatorRule(u"U:U?U:U", kConditional, calculator));
    add(new PassRule(u"U:T"));
    add(new OperatorRule(u"T:T||F", kOr, calculator));
    add(new PassRule(u"T:F"));
    add(new OperatorRule(u"F:F&&Q", kAnd, calculator));
    add(new PassRule(u"F:Q"));
    add(new OperatorRule(u"Q:Q!=L", kNotEqual, calculator));
    add(new OperatorRule(u"Q:QqL", kEqual, calculator));
    add(new PassRule(u"Q:L"));
    add(new OperatorRule(u"L:L<E", kLess, calculator));
    add(new OperatorRule(u"L:L>E", kGreater, calculator));
    add(new OperatorRule(u"L:L<=E", kLessOrEqual, calculator));
    add(new OperatorRule(u"L:L>=E", kGreaterOrEqual, calculator));
    add(new PassRule(u"L:E"));
    add(new OperatorRule(u"E:E+S", kAdd, calculator));
    add(new OperatorRule(u"E:E-S", kSubtract, calculator));
    add(new PassRule(u"E:S"));
    add(new OperatorRule(u"S:S*V", kMultiply, calculator));
    add(new OperatorRule(u"S:S/V", kDivide, calculator));
    add(new OperatorRule(u"S:S%V", kRemainder, calculator));
    add(new PassRule(u"S:V"));
    add(new OperatorRule(u"V:!V", kNot, calculator));
    add(new PassRule(u"V:(U)"));
    add(new PassRule(u"V:M"));
    add(new ConstantRule(u"V:c"));
    // The target binds tighter than any operator, while the value is a whole expression: "1 + k =
    // 2 + 3" sets k to 5 and gives 6.
    add(new OperatorRule(u"M:M=U", kAssign, calculator));
    add(new VariableRule(u"M:m", calculator));
}

// The grammar owns its rules from add() on.
Grammar::~Grammar() {
    for (std::uint32_t i = 0; i < count_; ++i) delete rules_[i];
}

// Keeps the rules sorted by falling length, which the parser relies on, since it reduces by the
// first rule that fits. With E+S on the stack, E:E+S must be found before E:S, or the sum would
// turn into E+E, which no rule can join. Rules of equal length keep the order in which they were
// added.
void Grammar::add(GrammarRule* rule) {
    // After every rule whose right-hand side is at least as long.
    const std::uint32_t length = rule->right().length();
    std::uint32_t at = 0;
    while (at < count_ && rules_[at]->right().length() >= length) ++at;
    // Moves from the end backwards, so that no rule is overwritten before it has been copied one
    // place up.
    for (std::uint32_t i = count_; i > at; --i) rules_[i] = rules_[i - 1];
    rules_[at] = rule;
    ++count_;
}

}  // namespace calc

// --- Parser --------------------------------------------------------------------

namespace {

using calc::Grammar;
using calc::GrammarRule;
using calc::ParserEntry;

// Reads one symbol ahead of the parser.
class TokenSource {
public:
    explicit TokenSource(Lexer& lexer) : lexer_(lexer) {}

    char16_t symbol() const { return symbol_; }
    ParserEntry& entry() { return entry_; }

    // False once the end of the input has been read.
    bool read() {
        // The end symbol stays current after it was read, so the parser can still compare against
        // it while it reduces the last rules.
        if (symbol_ == u'#') return false;
        // The entry is reused for each token and has to be emptied first: operators and brackets
        // set no kind of their own, and OperatorRule would take a leftover number for an operand.
        entry_.kind = ParserEntry::kEmpty;
        entry_.node = nullptr;
        entry_.name.release();
        const std::int32_t type = lexer_.next();
        switch (type) {
        case Lexer::kWord:
            symbol_ = u'm';
            entry_.kind = ParserEntry::kName;
            entry_.name.assign(lexer_.text(), lexer_.textLength());
            break;
        case Lexer::kInteger:
            symbol_ = u'c';
            entry_.kind = ParserEntry::kNumber;
            entry_.number = lexer_.intValue();
            break;
        case Lexer::kEnd:
            symbol_ = u'#';
            break;
        case Lexer::kLineEnd:
            symbol_ = kLineEndSymbol;
            break;
        default:
            // Any other token type of the lexer that is not a character has no place in the
            // grammar, and neither has a typed '#'.
            if (type < 0 || type == u'#') {
                symbol_ = kStraySymbol;
            } else {
                // Other characters stand for themselves. Letters never get here, since compile()
                // makes them all word characters: a typed K or q arrives as a name and cannot pass
                // for a symbol of the grammar.
                symbol_ = static_cast<char16_t>(type);
                if (type == u'=') {
                    // One token of lookahead tells == from an assignment. In "k = 5" the token
                    // after '=' is the number, which is put back for the next read. The other
                    // two-character operators need no such step, because their rules spell out
                    // both characters.
                    if (lexer_.next() == u'=')
                        symbol_ = u'q';
                    else
                        lexer_.unget();
                }
            }
            break;
        }
        return true;
    }

private:
    Lexer& lexer_;
    char16_t symbol_ = 0;
    ParserEntry entry_;
};

// A shift-reduce parser without tables. It shifts while some rule can go on with the current
// symbol, else reduces by the longest rule that fits the top of the stack, else shifts anyway. In
// "1 + 2 * 3" the stack E+S meets '*', which S*V can take, so the product is built first and the
// result is 7. symbols_ and entries_ are parallel stacks and must keep the same length.
class Parser {
public:
    Parser(const Grammar& grammar, TokenSource& source) : grammar_(grammar), source_(source) {}

    // The node of the whole statement, or null when it does not parse.
    RefPtr<CalculatorNode> run() {
        if (!source_.read()) return nullptr;
        // The first symbol is pushed without a test, because shiftWanted() looks at the top of the
        // stack and needs one to be there.
        if (!push(source_.symbol(), source_.entry())) return nullptr;
        source_.read();
        for (;;) {
            // Z comes only from "K#", so finding it alone on the stack means that the whole text
            // up to its end was used.
            if (symbols_.size() == 1 && symbols_[0] == u'Z') {
                return entries_[0].kind == ParserEntry::kNode ? entries_[0].node : nullptr;
            }
            // Shifting goes before reducing, which makes conditionals group to the right: "1 ? 2 :
            // 0 ? 3 : 4" reads as 1 ? 2 : (0 ? 3 : 4) and gives 2; reducing first would give 3.
            if (shiftWanted()) {
                if (!push(source_.symbol(), source_.entry())) return nullptr;
                // The result is not looked at: after '#' was shifted there is nothing more to
                // read, but "K#" still has to be reduced.
                source_.read();
                continue;
            }
            if (GrammarRule* rule = reducible()) {
                if (!reduce(*rule)) return nullptr;
                continue;
            }
            // Reached when a new operand starts, such as the number after '+' or an opening
            // bracket. It is also where malformed text ends: symbols pile up unreduced until '#'
            // has been pushed and read() reports the end. Empty text and "-7" fail this way.
            if (!push(source_.symbol(), source_.entry())) return nullptr;
            if (!source_.read()) return nullptr;
        }
    }

private:
    // Whether the stack's top `count` symbols are rhs[0..count).
    bool topIs(const char16_t* rhs, std::uint32_t count) const {
        const std::uint32_t n = symbols_.size();
        if (count > n) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (symbols_[n - count + i] != rhs[i]) return false;
        }
        return true;
    }

    // A rule that holds the top symbol followed by the current one, with the
    // part of its right-hand side up to that top symbol already on the stack.
    bool shiftWanted() const {
        const char16_t top = symbols_.back();
        const char16_t current = source_.symbol();
        for (std::uint32_t r = 0; r < grammar_.count(); ++r) {
            const String& rhs = grammar_.rule(r).right();
            const char16_t* s = rhs.c_str();
            const std::uint32_t length = rhs.length();
            // Looks for the pair of top and current symbol inside the rule. For the stack U?U and
            // a current ':' the pair is found at index 2 of "U?U:U", and the first three symbols
            // must then match the stack.
            for (std::uint32_t i = 0; i + 1 < length; ++i) {
                if (s[i] == top && s[i + 1] == current) {
                    if (topIs(s, i + 1)) return true;
                    break;  // only the first occurrence counts
                }
            }
        }
        return false;
    }

    // Returns the first match in the grammar's order, hence the longest one; null when the top of
    // the stack completes no rule.
    GrammarRule* reducible() const {
        for (std::uint32_t r = 0; r < grammar_.count(); ++r) {
            GrammarRule& rule = grammar_.rule(r);
            if (topIs(rule.right().c_str(), rule.right().length())) return &rule;
        }
        return nullptr;
    }

    bool reduce(GrammarRule& rule) {
        const std::uint32_t count = rule.right().length();
        // Cannot go below zero: reducible() has matched all count symbols, and both stacks are
        // equally long.
        const std::uint32_t base = entries_.size() - count;
        ParserEntry built;
        // The node is built before the entries are popped, since build() reads them in place. A
        // false result gives up the whole statement.
        if (!rule.build(entries_.begin() + base, count, built)) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            symbols_.popBack();
            entries_.popBack();
        }
        return push(rule.left(), built);
    }

    // Adds to both stacks or to neither: when the second one cannot grow, the symbol is taken
    // back, so that an index into one always fits the other.
    bool push(char16_t symbol, const ParserEntry& entry) {
        if (!symbols_.pushBack(symbol)) return false;
        if (!entries_.pushBack(entry)) {
            symbols_.popBack();
            return false;
        }
        return true;
    }

    const Grammar& grammar_;
    TokenSource& source_;
    Vector<char16_t> symbols_;
    Vector<ParserEntry> entries_;
};

}  // namespace

// --- Calculator ----------------------------------------------------------------

Calculator::Calculator() : variables_(16) {}

Calculator::~Calculator() { clear(); }

// Appends one statement to the program. On false no statement is added, though variables named in
// the refused text may already have been created with the value 0. Nothing is evaluated here.
bool Calculator::compile(const String& expression) {
    // The text is read as UTF-8 after its conversion to the code page, so a
    // character outside ASCII could come out as any other character (even as
    // a letter of the grammar).  Only ASCII is taken.
    const std::uint32_t length = expression.length();
    const char16_t* chars = expression.c_str();
    for (std::uint32_t i = 0; i < length; ++i) {
        if (chars[i] >= 0x80) return false;
    }
    try {
        Vector<char> bytes;
        // ASCII takes one byte per character, plus one for the terminator.
        if (!bytes.resize(length + 1)) return false;
        const std::size_t written = toCodePage(expression, bytes.data(), bytes.size());
        // The count includes the terminator, which must not reach the lexer: "a+b" gives 4 bytes
        // written and 3 to read. A count of 0 means no text, and the subtraction would wrap.
        const std::uint32_t size = written > 0 ? static_cast<std::uint32_t>(written - 1) : 0;
        CMemoryInputStream input(bytes.data(), size);

        Lexer lexer(input);
        lexer.clearSyntax();
        lexer.setWordChars('A', 'Z');
        lexer.setWordChars('a', 'z');
        lexer.setSpaceChar(u' ');
        lexer.setSpaceChar(u'\t');
        lexer.setSpaceChar(u'\n');
        lexer.enableNumbers();
        // Set after enableNumbers so that '-' is always an operator: "a-1" is read as a, '-' and
        // 1, not as a followed by the number -1. No rule has a sign, so a negative constant has to
        // be written as 0 - 7.
        lexer.setPlainChar(u'-');
        // Reports line ends although '\n' is a space character, so text running over a line end is
        // refused and each call takes a single statement.
        lexer.setLineEndTokens(true);

        Grammar grammar(*this);
        TokenSource source(lexer);
        Parser parser(grammar, source);
        RefPtr<CalculatorNode> statement = parser.run();
        if (!statement) return false;
        return program_.pushBack(std::move(statement));
    } catch (...) {
        // A malformed byte, running out of memory: the statement is lost.
        return false;
    }
}

// Finds the variable or creates it with 0; null only when the table cannot take it. The table
// keeps a reference, so the caller must not free the result.
CalculatorVariable* Calculator::variable(const String& name) {
    if (RefPtr<CalculatorVariable>* found = variables_.find(name)) return found->get();
    RefPtr<CalculatorVariable> created = RefPtr<CalculatorVariable>::adopt(new CalculatorVariable(name, 0));
    RefPtr<CalculatorVariable>* stored = variables_.insert(name, created);
    return stored ? stored->get() : nullptr;
}

void Calculator::setVariable(const String& name, std::int32_t value) {
    // A variable that does not exist yet is created, so values can be set before or after the
    // statements using them are compiled. If it cannot be created, the value is dropped silently.
    if (CalculatorVariable* v = variable(name)) v->assign(value);
}

// Unlike variable(), this creates nothing: for an unknown name it returns false and leaves the
// caller's value as it was.
bool Calculator::variableValue(const String& name, std::int32_t& value) const {
    const RefPtr<CalculatorVariable>* found = variables_.find(name);
    if (!found) return false;
    value = (*found)->evaluate();
    return true;
}

// Returns the value of the last statement, or 0 for an empty program: "k = 2" followed by "k * 3"
// gives 6. Variables keep their values between runs, so "k = k + 1" counts up with each call. When
// a statement throws, the later ones do not run, but assignments already made stay.
std::int32_t Calculator::evaluate() {
    std::int32_t result = 0;
    for (std::uint32_t i = 0; i < program_.size(); ++i) result = program_[i]->evaluate();
    return result;
}

// Both go together: the trees hold references to their variables, and statements left behind would
// go on working with variables that can no longer be found by name.
void Calculator::clear() {
    program_.clearAndFree();
    variables_.clear(true);
}

}  // namespace os
