/*
 * Registers command-line options, normalises an argument list and walks the result. addOption
 * fills options_ and two indexes that map a name or a letter to a position in that table. parse
 * lower-cases and splits the raw arguments, and the Iterator looks them up as they stand, so it
 * relies on parse having run. Registration therefore comes first, then parse, then the walk, which
 * gathers the free arguments in the GetOpt itself.
 */
#include "base/getopt/GetOpt.h"

#include <new>

namespace os {

namespace {

const char16_t kEndOfOptions[] = u"--";

bool isEndOfOptions(const String& argument) { return argument == kEndOfOptions; }

// The containers report a refused allocation by their result; a half-built
// option table or argument list must not be walked, so it becomes the
// allocator's exception here.
void ensure(bool ok) {
    if (!ok) throw std::bad_alloc();
}

}  // namespace

GetOpt::GetOpt() : nameIndex_(16), letterIndex_(16) {}

GetOpt::~GetOpt() = default;

bool GetOpt::looksLikeOption(const String& argument) {
    return argument.length() >= 2 && *argument.charAt(0) == u'-' && !isEndOfOptions(argument);
}

GetOpt& GetOpt::addOption(std::int32_t id, const String& name, char16_t letter, std::int16_t minimum,
                          std::int16_t maximum) {
    if (name.isEmpty() && letter == 0) throw InvalidOptionException(u"Invalid/unrecognized option");
    String lowered = name.lowerCopy();
    if (!lowered.isEmpty() && nameIndex_.find(lowered))
        throw DuplicateOptionException(String::format(u"%ls duplicated", name));
    if (letter != 0 && letterIndex_.find(static_cast<std::uint16_t>(letter)))
        throw DuplicateOptionException(String::format(u"%lc duplicated", letter));

    // The size before the push is the new entry's position, which both indexes store. Each failure
    // below undoes the steps that went before it, so no index entry is left naming a position
    // without an option.
    const auto position = static_cast<std::int32_t>(options_.size());
    ensure(options_.pushBack(Option{id, lowered, letter, minimum, maximum == -1 ? minimum : maximum}));
    if (!lowered.isEmpty() && !nameIndex_.insert(lowered, position)) {
        options_.popBack();
        ensure(false);
    }
    if (letter != 0 && !letterIndex_.insert(static_cast<std::uint16_t>(letter), position)) {
        if (!lowered.isEmpty()) nameIndex_.erase(lowered);
        options_.popBack();
        ensure(false);
    }
    return *this;
}

void GetOpt::parse(const Vector<String>& input, Vector<String>& out) {
    // Emptying out would empty the input as well, so a shared vector is copied first. The inner
    // call sees two different vectors and does not recurse again.
    if (&input == &out) {
        Vector<String> copy;
        ensure(copy.assign(input));
        parse(copy, out);
        return;
    }
    out.resize(0);
    for (const String& argument : input) {
        if (!looksLikeOption(argument)) {
            ensure(out.pushBack(argument));
            continue;
        }
        const int equals = argument.find(u'=');
        // "--Language=0409" has its "=" at index 10 and becomes "--language" and "0409". In
        // "--Language=" 10 + 1 equals the length, so it stays one argument, sign included.
        if (equals < 0 || static_cast<std::uint32_t>(equals) + 1 == argument.length()) {
            ensure(out.pushBack(argument.lowerCopy()));
        } else {
            const auto at = static_cast<std::uint32_t>(equals);
            ensure(out.pushBack(argument.substr(0, at).lowerCopy()));
            ensure(out.pushBack(argument.substr(at + 1)));
        }
    }
}

std::int32_t GetOpt::identify(const String& argument) const {
    const std::int32_t* position;
    // "-x" is looked up as a letter only; a one-character name is reached as "--x", which has
    // length 3.
    if (argument.length() == 2) {
        position = letterIndex_.find(static_cast<std::uint16_t>(*argument.charAt(1)));
    } else {
        const std::uint32_t skip = *argument.charAt(1) == u'-' ? 2 : 1;
        position = nameIndex_.find(argument.substr(skip));
    }
    if (!position) throw InvalidArgumentException(String::format(u"invalid parameter %ls", argument));
    return *position;
}

// Holds raw pointers into arguments, so that vector must stay alive and unchanged during the walk.
// A new walk drops the free arguments of an earlier one on the same GetOpt.
GetOpt::Iterator::Iterator(GetOpt& getopt, const Vector<String>& arguments)
    : getopt_(&getopt), current_(arguments.begin()), end_(arguments.end()) {
    getopt_->freeArguments_.resize(0);
    skipFreeArguments();
    if (current_ != end_) identifyCurrent();
}

void GetOpt::Iterator::next() {
    if (current_ == end_) return;
    // Steps over the option and its arguments, three elements when taken_ is 2. identifyCurrent
    // counts only elements before end_, so this cannot pass it.
    current_ += 1 + taken_;
    taken_ = 0;
    position_ = -1;
    skipFreeArguments();
    if (current_ != end_) identifyCurrent();
}

void GetOpt::Iterator::skipFreeArguments() {
    Vector<String>& free = getopt_->freeArguments_;
    while (current_ != end_) {
        if (looksLikeOption(*current_)) return;
        if (isEndOfOptions(*current_)) {
            // Everything behind "--" is free, whatever it looks like.
            for (++current_; current_ != end_; ++current_) ensure(free.pushBack(*current_));
            return;
        }
        ensure(free.pushBack(*current_));
        ++current_;
    }
}

void GetOpt::Iterator::identifyCurrent() {
    position_ = getopt_->identify(*current_);
    const Option& option = getopt_->options_[static_cast<std::uint32_t>(position_)];
    const String* next = current_ + 1;
    taken_ = 0;

    // Required arguments are taken whatever they look like: an option's value
    // may well begin with a dash.
    while (taken_ < option.minArguments && next != end_ && !isEndOfOptions(*next)) {
        ++taken_;
        ++next;
    }
    if (taken_ < option.minArguments)
        throw NotEnoughOptionArgumentsException(
            String::format(u"Option %ls requires more arguments", *current_));

    while (taken_ < option.maxArguments && next != end_ && !looksLikeOption(*next) &&
           !isEndOfOptions(*next)) {
        ++taken_;
        ++next;
    }
}

}  // namespace os
