#include "platform/Terminal.h"

#include <unistd.h>

#include <cctype>
#include <iostream>

namespace platform {

namespace {

std::string folded(const std::string& text) {
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool standardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

int askOnTerminal(std::istream& in, std::ostream& out, const std::string& question,
                  const std::vector<std::string>& answers) {
    std::string prompt = question + " [";
    for (std::size_t i = 0; i < answers.size(); ++i) prompt += (i == 0 ? "" : "/") + answers[i];
    prompt += "] ";
    for (;;) {
        out << prompt << std::flush;
        std::string line;
        if (!std::getline(in, line)) {
            out << "\n" << std::flush;
            return -1;
        }
        const std::string given = folded(line);
        if (given.empty()) continue;
        for (std::size_t i = 0; i < answers.size(); ++i) {
            const std::string answer = folded(answers[i]);
            if (given == answer || given == answer.substr(0, 1)) return static_cast<int>(i);
        }
    }
}

int askOnTerminal(const std::string& question, const std::vector<std::string>& answers) {
    return askOnTerminal(std::cin, std::cerr, question, answers);
}

}  // namespace platform
