// The terminal's question as a person meets it: the prompt names every
// answer, an answer is taken whole or by its first letter in any case, a
// line that names none is asked again, and the end of the input is no
// answer at all; the terminal's input gives its lines and its end, and a
// request to end the program cuts a read that waits for a line short.
#include "platform/Terminal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <sstream>
#include <string>
#include <thread>

namespace platform {
namespace {

TEST(Terminal, TakesAnAnswerWholeOrByItsLetterAndAsksAgainUntilOneIsNamed) {
    const struct {
        const char* typed;
        int answer;
        int prompts;
    } cases[] = {
        {"accept\n", 0, 1},          {"D\n", 1, 1}, {"  Decline  \n", 1, 1},
        {"\nmaybe\nyes\na\n", 0, 4}, {"", -1, 1},   {"nope\n", -1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::istringstream in(c.typed);
        std::ostringstream out;
        EXPECT_EQ(askOnTerminal(in, out, "Accept the agreement?", {"Accept", "Decline"}), c.answer);
        const std::string prompt = "Accept the agreement? [Accept/Decline] ";
        std::size_t count = 0;
        for (std::size_t at = out.str().find(prompt); at != std::string::npos;
             at = out.str().find(prompt, at + 1))
            ++count;
        EXPECT_EQ(count, static_cast<std::size_t>(c.prompts)) << out.str();
    }
}

// The descriptors of a pipe, closed at the end.
struct Pipe {
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int end) {
        if (fds[end] >= 0) close(fds[end]);
        fds[end] = -1;
    }
    void write(const std::string& text) {
        ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    int fds[2] = {-1, -1};
};

TEST(TerminalInput, GivesTheLinesTypedThenTheEndOfTheInput) {
    Pipe typed;
    typed.write("maybe\nd\n");
    typed.closeEnd(1);
    TerminalInput input(typed.fds[0]);
    std::ostringstream out;
    EXPECT_EQ(askOnTerminal(input.stream(), out, "Accept?", {"Accept", "Decline"}), 1);
    EXPECT_EQ(askOnTerminal(input.stream(), out, "Accept?", {"Accept", "Decline"}), -1);
    EXPECT_FALSE(input.interrupted());
}

// Tells when the question is out: the read follows at once.
class PromptSeen : public std::stringbuf {
public:
    std::future<void> seen() { return seen_.get_future(); }

private:
    int sync() override {
        if (!told_) seen_.set_value();
        told_ = true;
        return 0;
    }
    std::promise<void> seen_;
    bool told_ = false;
};

// A read that waits on a terminal nobody types at ends when interrupted,
// and so does every later one, though the input then has a line.
TEST(TerminalInput, AnInterruptEndsAReadThatWaitsForALine) {
    Pipe typed;
    TerminalInput input(typed.fds[0]);
    PromptSeen prompt;
    std::future<void> asked = prompt.seen();
    std::ostream out(&prompt);
    int answer = 0;
    std::thread asking([&] {
        answer = askOnTerminal(input.stream(), out, "Accept?", {"Accept", "Decline"});
    });
    asked.wait();
    input.interrupt();
    asking.join();
    EXPECT_EQ(answer, -1);
    EXPECT_TRUE(input.interrupted());
    typed.write("a\n");
    std::ostringstream again;
    EXPECT_EQ(askOnTerminal(input.stream(), again, "Accept?", {"Accept", "Decline"}), -1);
}

}  // namespace
}  // namespace platform
