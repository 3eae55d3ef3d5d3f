// The terminal's question as a person meets it: the prompt names every
// answer, an answer is taken whole or by its first letter in any case, a
// line that names none is asked again, and the end of the input is no
// answer at all.
#include "platform/Terminal.h"

#include <gtest/gtest.h>

#include <sstream>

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

}  // namespace
}  // namespace platform
