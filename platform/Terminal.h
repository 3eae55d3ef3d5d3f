// Questions put to a person at a terminal, for runs without a screen (the
// offscreen or dummy video driver): the program asks what it would have
// shown in a box, and reads the answer from standard input.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace platform {

// Whether standard input is a terminal that a person types at.
bool standardInputIsTerminal();

// Writes the question and its answers ("Accept the agreement? [Accept/Decline] ") to out
// and reads lines from in until one names an answer: the answer itself or
// its first letter, in any case.  A line that names none asks again.  The
// index of the answer; -1 when the input ends first.  Answers start with
// different letters.
int askOnTerminal(std::istream& in, std::ostream& out, const std::string& question,
                  const std::vector<std::string>& answers);

// The same on standard input and standard error.
int askOnTerminal(const std::string& question, const std::vector<std::string>& answers);

}  // namespace platform
