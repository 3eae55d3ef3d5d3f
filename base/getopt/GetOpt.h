// Command-line options: a table of registered options, the argument list
// normalised against it, and a walk over the options found in it.
//
// Long names match in any case because parse lower-cases every argument that
// looks like an option; one-letter forms are kept as registered, so a letter
// registered in upper case is never found (the program registers none).
#pragma once

#include <cstdint>

#include "base/collections/StringHashMap.h"
#include "base/collections/Vector.h"
#include "base/system/Exception.h"
#include "base/text/String.h"

namespace os {

class GetOpt {
public:
    using OptionsFormatException = GetOptOptionsFormatException;
    using DuplicateOptionException = GetOptDuplicateOptionException;
    using InvalidOptionException = GetOptInvalidOptionException;
    using InvalidArgumentException = GetOptInvalidArgumentException;
    using NotEnoughOptionArgumentsException = GetOptNotEnoughOptionArgumentsException;

    struct Option {
        std::int32_t id;
        String name;      // lower-cased; may be empty
        char16_t letter;  // 0: no one-letter form
        std::int16_t minArguments;
        std::int16_t maxArguments;
    };

    class Iterator;

    GetOpt();
    ~GetOpt();
    GetOpt(const GetOpt&) = delete;
    GetOpt& operator=(const GetOpt&) = delete;

    // Registers an option in the table; maximum -1 stands for the minimum.
    // Throws InvalidOptionException when neither a name nor a letter is
    // given, DuplicateOptionException for a name or letter already taken.
    GetOpt& addOption(std::int32_t id, const String& name, char16_t letter, std::int16_t minimum,
                      std::int16_t maximum);

    // Empties out and fills it with the normalised arguments: an argument that
    // looks like an option is lower-cased, and split at its first "=" unless
    // that is its last character (the part behind it keeps its case).  Other
    // arguments are copied as they are.  The caller normally passes
    // arguments(), which the walk reads.
    void parse(const Vector<String>& input, Vector<String>& out);

    // At least two characters, a leading "-", and not "--".
    static bool looksLikeOption(const String& argument);

    const Vector<Option>& options() const { return options_; }
    Vector<String>& arguments() { return arguments_; }
    const Vector<String>& arguments() const { return arguments_; }
    // After a walk: every argument that was neither an option nor one of an
    // option's arguments, in order (everything behind "--" included).
    const Vector<String>& freeArguments() const { return freeArguments_; }

private:
    // Position of the option an argument names; throws InvalidArgumentException.
    std::int32_t identify(const String& argument) const;

    Vector<Option> options_;
    Vector<String> arguments_;
    HashMap<String, std::int32_t> nameIndex_;
    HashMap<std::uint16_t, std::int32_t> letterIndex_;
    Vector<String> freeArguments_;
};

// The walk over the options of a normalised argument list.  Construction
// stops on the first option (or at the end); next() moves on to the
// following one.  Both throw InvalidArgumentException for an option that is
// not registered and NotEnoughOptionArgumentsException when fewer than its
// minimum of arguments follow it ("--" and the end stop the count).
class GetOpt::Iterator {
public:
    Iterator(GetOpt& getopt, const Vector<String>& arguments);

    bool atEnd() const { return current_ == end_; }
    void next();

    // The option under the walk, its position in the table and its id.
    std::int32_t position() const { return position_; }
    std::int32_t id() const { return getopt_->options_[static_cast<std::uint32_t>(position_)].id; }
    // The option's argument text as it stands in the list.
    const String& optionText() const { return *current_; }
    // How many arguments the option took, and argument i of them.
    std::int16_t argumentCount() const { return taken_; }
    const String& argument(std::int16_t i) const { return current_[1 + i]; }

private:
    void skipFreeArguments();
    void identifyCurrent();

    GetOpt* getopt_;
    const String* current_;
    const String* end_;
    std::int32_t position_ = -1;
    std::int16_t taken_ = 0;
};

}  // namespace os
