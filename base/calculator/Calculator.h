// A small compiler and evaluator of C-like integer expressions with named
// variables.  Its user is the translation catalogue reader: it compiles the
// default plural rule "n != 1" and the two statements of a catalogue's
// "Plural-Forms:" header (nplurals=...; plural=...), sets "n" to a count and
// evaluates to get the plural form's index, the last statement's value.
//
// Operators, tightest first: "!" (on one primary); "*", "/", "%"; "+", "-";
// "<", ">", "<=", ">="; "==", "!="; "&&"; "||"; "?:"; "=".  Binary operators
// associate to the left, "?:" and "=" to the right.  Numbers are decimal or
// "0x" hexadecimal; there is no unary minus.  Values are signed 32-bit and
// wrap; comparisons and logic give 0 or 1; "&&", "||" and "?:" evaluate only
// what they need.
//
// No locking: a calculator belongs to one catalogue, whose owner serialises
// its use.
#pragma once

#include <cstdint>

#include "base/collections/StringHashMap.h"
#include "base/collections/Vector.h"
#include "base/memory/RefObject.h"

namespace os {

class String;

// A compiled expression node: counted, evaluated on demand.
class CalculatorNode : public RefObject {
public:
    ~CalculatorNode() override;
    virtual std::int32_t evaluate() = 0;
    // Only variables take a value; on other nodes it does nothing.
    virtual void assign(std::int32_t value);
};

class CalculatorVariable final : public CalculatorNode {
public:
    explicit CalculatorVariable(const String& name, std::int32_t value = 0);
    ~CalculatorVariable() override;
    std::int32_t evaluate() override { return value_; }
    void assign(std::int32_t value) override { value_ = value; }
    const String& name() const { return name_; }

private:
    std::int32_t value_;
    String name_;
};

class Calculator {
public:
    Calculator();
    ~Calculator();
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    // Parses one statement and appends it to the program.  False on any
    // syntax error, unsupported character (a carriage return or line feed,
    // '_', '.', a unary minus, any character outside ASCII) or allocation
    // failure; the program is then unchanged.
    bool compile(const String& expression);

    // Finds or creates the variable and gives it the value.
    void setVariable(const String& name, std::int32_t value);

    // Runs every statement in compile order and returns the last one's value
    // (0 for an empty program).  Division or remainder by zero throws
    // os::CalculatorException "Calculator format exception".
    std::int32_t evaluate();

    // Drops the program and every variable.
    void clear();

    // The variable's current value; false (value untouched) when there is no
    // variable of that name.
    bool variableValue(const String& name, std::int32_t& value) const;

    std::uint32_t statementCount() const { return program_.size(); }

    // The named variable, created with value 0 when absent; null only when
    // out of memory.  Used while compiling.
    CalculatorVariable* variable(const String& name);

private:
    Vector<RefPtr<CalculatorNode>> program_;
    HashMap<String, RefPtr<CalculatorVariable>> variables_;
};

}  // namespace os
