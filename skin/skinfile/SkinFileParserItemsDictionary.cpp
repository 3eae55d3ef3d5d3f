/*
 * Keeps named items in the order they were entered, with a map from name to position, and turns
 * faults into format errors that carry a line number. An item's line doubles as its state: 0 means
 * known but not defined yet, anything else is the line of its definition. Names are entered first,
 * then defined as the file is read, then looked up by index. The completeness check comes last, as
 * it compares a running count with the number the caller expects.
 */
#include "skin/skinfile/SkinFileParserItemsDictionary.h"

#include "skin/skinfile/SkinFileParserExceptions.h"

namespace skin {

SkinFileParserItemsDictionary::SkinFileParserItemsDictionary() = default;

void SkinFileParserItemsDictionary::tableFull(std::uint32_t size, std::uint32_t line) {
    // The number reported is that of the record which no longer fits: with 1048576 records present
    // the message names 1048577.
    numberOutOfRange(size + 1, line, kMaxTableSize);
}

void SkinFileParserItemsDictionary::numberOutOfRange(std::uint32_t number, std::uint32_t line,
                                                     std::uint32_t max) {
    throw SkinFileParserFormatException(
        os::String::format(u"Bad number %u at line %u: must be in range[0;%u]", number, line, max));
}

// Does not look for an existing entry of that name, so callers must rule out duplicates first;
// defineOrAppend does so through define.
void SkinFileParserItemsDictionary::addEntry(const os::String& name, std::int32_t index, std::uint32_t line,
                                             bool predefined) {
    if (!entries_.pushBack()) throw std::bad_alloc();
    Entry& entry = entries_.back();
    entry.name = name;
    entry.item.index = index;
    entry.item.line = line;
    entry.predefined = predefined;
    if (!positions_.insert(name, entries_.size() - 1)) throw std::bad_alloc();
}

void SkinFileParserItemsDictionary::predefine(const os::String& name, std::int32_t index,
                                              std::uint32_t line) {
    addEntry(name, index, line, line == 0);
}

bool SkinFileParserItemsDictionary::contains(const os::String& name) const {
    return positions_.find(name) != nullptr;
}

SkinFileParserItemsDictionary::Item* SkinFileParserItemsDictionary::define(const os::String& name,
                                                                           std::uint32_t line) {
    // The pointer returned leads into entries_, so use it before another name is entered. The line
    // passed must not be 0, or the item would still count as undefined.
    const std::uint32_t* position = positions_.find(name);
    if (!position) return nullptr;
    Entry& entry = entries_[*position];
    if (entry.item.line != 0) {
        throw SkinFileParserFormatException(os::String::format(
            u"Duplicated item name \"%ls\" at line %u: previous value definition was at line %u", name, line,
            entry.item.line));
    }
    entry.item.line = line;
    // Items the file adds itself are left out, so that the total can be compared with the number
    // of predefined items.
    if (entry.predefined) ++definedCount_;
    return &entry.item;
}

SkinFileParserItemsDictionary::Item& SkinFileParserItemsDictionary::defineOrFail(const os::String& name,
                                                                                 std::uint32_t line) {
    Item* item = define(name, line);
    if (!item) {
        throw SkinFileParserFormatException(
            os::String::format(u"Unknown item name \"%ls\" at line %u", name, line));
    }
    return *item;
}

std::int32_t SkinFileParserItemsDictionary::lookupDefined(const os::String& name, std::uint32_t line) const {
    const std::uint32_t* position = positions_.find(name);
    // A predefined name whose definition has not been read yet is refused just like an unknown
    // one, so a reference must follow its definition.
    if (!position || entries_[*position].item.line == 0) {
        throw SkinFileParserFormatException(
            os::String::format(u"Bad item name \"%ls\" at line %u", name, line));
    }
    return entries_[*position].item.index;
}

void SkinFileParserItemsDictionary::checkComplete(const os::String& setName, std::uint32_t count) const {
    if (definedCount_ == count) return;
    os::String missing;
    for (const Entry& entry : entries_) {
        if (entry.item.line != 0) continue;
        if (!missing.isEmpty()) missing.appendChar(u' ');
        missing.append(entry.name);
    }
    throw MissingItemsException(os::String::format(
        u"%ls: error parsing set of items. Missing definitions of the following predefined items: %ls",
        setName, missing));
}

}  // namespace skin
