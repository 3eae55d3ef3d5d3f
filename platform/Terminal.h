// Questions put to a person at a terminal, for runs without a screen (the
// offscreen or dummy video driver): the program asks what it would have
// shown in a box, and reads the answer from standard input.
#pragma once

#include <atomic>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

namespace platform {

// Standard input for those questions, which a request to end the program
// must be able to cut short: a thread blocked in a read of the terminal
// would otherwise hold the quit until somebody types a line.  A read waits
// for input or for interrupt(), whichever comes first; once interrupted, the
// input reads as ended for good.
class TerminalInput : private std::streambuf {
public:
    // Reads the descriptor (standard input unless told otherwise), which it
    // does not own.
    explicit TerminalInput(int descriptor = 0);
    ~TerminalInput() override;
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    std::istream& stream() { return stream_; }
    // Any thread: a read under way returns the end of the input, and so do
    // all later ones.
    void interrupt();
    bool interrupted() const { return interrupted_.load(std::memory_order_acquire); }

private:
    int_type underflow() override;

    int descriptor_;
    // Woken by interrupt(); -1 when it could not be made, and then a read
    // waits for input alone.
    int wakeFd_ = -1;
    std::atomic<bool> interrupted_{false};
    char buffer_[512];
    std::istream stream_;
};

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
