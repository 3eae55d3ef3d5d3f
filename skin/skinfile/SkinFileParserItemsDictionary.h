// A set of named items of one kind (fonts, colours, pens, general
// parameters, sections): name -> index in its table and the line where the
// file defined it (0: not yet).  Predefined items must all be defined; items
// the file adds get the next index of their table.
#pragma once

#include <cstdint>
#include <new>

#include "base/collections/HashMap.h"
#include "base/collections/StringHashMap.h"
#include "base/collections/Vector.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "skin/skinfile/SkinFileParserExceptions.h"

namespace skin {

class SkinFileParserItemsDictionary {
public:
    using MissingItemsException = SkinFileParserItemsDictionaryMissingItemsException;

    struct Item {
        std::int32_t index = 0;
        std::uint32_t line = 0;
    };

    // Records are capped so that a hostile file cannot fill memory line by line.
    static constexpr std::uint32_t kMaxTableSize = 1u << 20;
    // Names are capped far lower: a file's names are a few hundred at most, and names made
    // to share one hash would make each new one cost as much as all before it.
    static constexpr std::uint32_t kMaxNames = 4096;

    SkinFileParserItemsDictionary();
    SkinFileParserItemsDictionary(const SkinFileParserItemsDictionary&) = delete;
    SkinFileParserItemsDictionary& operator=(const SkinFileParserItemsDictionary&) = delete;

    // line 0: must be defined by the file; any other line: defined already and not counted.
    void predefine(const os::String& name, std::int32_t index, std::uint32_t line = 0);
    bool contains(const os::String& name) const;
    // The entry, now defined at line; null for an unknown name.  A second
    // definition raises the duplicate message.
    Item* define(const os::String& name, std::uint32_t line);
    // As define, but an unknown name raises "Unknown item name".
    Item& defineOrFail(const os::String& name, std::uint32_t line);
    // The index of an item defined before; else "Bad item name".
    std::int32_t lookupDefined(const os::String& name, std::uint32_t line) const;
    // The table element of a known name (now defined) or of a new name, appended to table.
    template <class T>
    T& defineOrAppend(const os::String& name, std::uint32_t line, os::Vector<T>& table) {
        if (Item* item = define(name, line)) return table[static_cast<std::uint32_t>(item->index)];
        if (entries_.size() >= kMaxNames) numberOutOfRange(entries_.size() + 1, line, kMaxNames);
        appendCapped(table, line);
        addEntry(name, static_cast<std::int32_t>(table.size() - 1), line);
        return table.back();
    }
    // Raises the missing-items message unless count predefined items were defined.
    void checkComplete(const os::String& setName, std::uint32_t count) const;

    std::uint32_t definedCount() const { return definedCount_; }

    // Appends one default element, refusing tables past kMaxTableSize.
    template <class T>
    static void appendCapped(os::Vector<T>& table, std::uint32_t line) {
        if (table.size() >= kMaxTableSize) tableFull(table.size(), line);
        if (!table.pushBack()) throw std::bad_alloc();
    }
    [[noreturn]] static void tableFull(std::uint32_t size, std::uint32_t line);
    // The file's "Bad number" message for a number above max.
    [[noreturn]] static void numberOutOfRange(std::uint32_t number, std::uint32_t line, std::uint32_t max);

private:
    struct Entry {
        os::String name;
        Item item;
        bool predefined = false;
    };
    void addEntry(const os::String& name, std::int32_t index, std::uint32_t line, bool predefined = false);

    os::HashMap<os::String, std::uint32_t> positions_{16};  // name -> position in entries_
    os::Vector<Entry> entries_;                             // in the order they were entered
    std::uint32_t definedCount_ = 0;
};

}  // namespace skin
