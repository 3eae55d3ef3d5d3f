// The calculator's grammar and the entries of its shift-reduce parser.
// Internal to the calculator; its tests look at the rule order.
//
// Symbols: upper-case letters are non-terminals, 'm' a name, 'c' a number,
// 'q' the operator "==", '#' the end of the input; every other symbol is the
// operator or punctuation character itself.
#pragma once

#include <cstdint>

#include "base/calculator/Calculator.h"
#include "base/text/String.h"

namespace os::calc {

// One per symbol on the parser's stack.  Operators and punctuation have no
// value: their entries are empty.
struct ParserEntry {
    enum Kind : std::int32_t { kEmpty = 0, kNumber = 1, kName = 2, kNode = 3 };

    Kind kind = kEmpty;
    RefPtr<CalculatorNode> node;
    std::int32_t number = 0;
    String name;
};

class GrammarRule {
public:
    // text: the left symbol, ':', the right-hand side.
    explicit GrammarRule(const char16_t* text);
    virtual ~GrammarRule();
    GrammarRule(const GrammarRule&) = delete;
    GrammarRule& operator=(const GrammarRule&) = delete;

    char16_t left() const { return left_; }
    const String& right() const { return right_; }

    // Turns the entries matched by the right-hand side (bottom of the stack
    // first, as many as it has symbols) into the entry of the left symbol.
    // False when out of memory.
    virtual bool build(ParserEntry* matched, std::uint32_t count, ParserEntry& out) = 0;

private:
    char16_t left_;
    String right_;
};

// The 29 rules, longest right-hand side first; rules of equal length keep
// the order in which they were added.
class Grammar {
public:
    static constexpr std::uint32_t kRuleCount = 29;

    // The variable rule finds and creates the calculator's variables.
    explicit Grammar(Calculator& calculator);
    ~Grammar();
    Grammar(const Grammar&) = delete;
    Grammar& operator=(const Grammar&) = delete;

    std::uint32_t count() const { return count_; }
    GrammarRule& rule(std::uint32_t i) const { return *rules_[i]; }

private:
    void add(GrammarRule* rule);

    GrammarRule* rules_[kRuleCount] = {};
    std::uint32_t count_ = 0;
};

}  // namespace os::calc
