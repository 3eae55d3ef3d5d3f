/*
 * Puts a question to a person and reads the answer through a stream buffer whose blocking read can
 * be cut short. askOnTerminal takes lines from whatever stream it is given; when that is
 * TerminalInput's, getline ends up in underflow, which polls the input and an eventfd together.
 * interrupt raises the flag before it writes the eventfd, so a read woken by it finds the flag set
 * and ends the input.
 */
#include "platform/Terminal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <iostream>

namespace platform {

namespace {

// Drops white space inside the text as well as around it and lowers the case: "  Decline  "
// becomes "decline".
std::string folded(const std::string& text) {
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

TerminalInput::TerminalInput(int descriptor)
    : descriptor_(descriptor), wakeFd_(eventfd(0, EFD_CLOEXEC)), stream_(this) {}

TerminalInput::~TerminalInput() {
    if (wakeFd_ >= 0) close(wakeFd_);
}

void TerminalInput::interrupt() {
    interrupted_.store(true, std::memory_order_release);
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    while (write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

TerminalInput::int_type TerminalInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        if (interrupted()) return traits_type::eof();
        pollfd fds[2] = {{descriptor_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, wakeFd_ >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return traits_type::eof();
        }
        // Goes back to the flag check, which ends the read. The eventfd is never drained, so it
        // stays readable once written.
        if (wakeFd_ >= 0 && (fds[1].revents & POLLIN) != 0) continue;
        if (fds[0].revents == 0) continue;
        // Also for a hang-up or an error: the read says which.
        const ssize_t got = read(descriptor_, buffer_, sizeof buffer_);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(*gptr());
    }
}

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
            // With Accept and Decline, "D" folds to "d", the first letter of "decline", and gives
            // 1; "yes" matches neither, and the question is put again.
            if (given == answer || given == answer.substr(0, 1)) return static_cast<int>(i);
        }
    }
}

int askOnTerminal(const std::string& question, const std::vector<std::string>& answers) {
    return askOnTerminal(std::cin, std::cerr, question, answers);
}

}  // namespace platform
