// The avoided-country lists as the settings file hands them over: any text,
// UTF-8 on the first line, then one operation a line ("+XX" adds a code,
// "-XX" removes one, "?XX" asks whether it is there).  Adding never
// shortens the list and makes the code found; removing never lengthens it
// and drops at most what it found; the dialog's model filled from the text
// as the permanent list holds only countries found in it (list page) or
// not found (add page), and both pages together hold every country.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "screens/dialogs/route/AvoidedCountries.h"
#include "settings/Settings.h"

namespace {

void fuzzCheck(bool condition) {
    if (!condition) std::abort();
}

// Four countries, one of them without a code.
class FuzzCountries final : public screens::CountrySource {
public:
    void countries(std::vector<screens::CountryRecord>& out) override {
        out.clear();
        for (const char16_t* code : {u"DE", u"FR", u"AT", u""}) {
            screens::CountryRecord record;
            record.code = code;
            record.names.add(0x409, os::String(code).concat(u" land"));
            out.push_back(record);
        }
    }
};

void checkModels(const os::String& permanent) {
    settings::Settings::instance().AvoidCountriesPermanent.set(permanent);
    screens::AvoidedCountryListModel list(screens::AvoidedCountryListModel::kListMode);
    screens::AvoidedCountryListModel add(screens::AvoidedCountryListModel::kAddMode);
    list.fill();
    add.fill();
    for (const screens::AvoidedCountryEntry& e : list.entries())
        fuzzCheck(screens::codeListHas(permanent, e.code));
    for (const screens::AvoidedCountryEntry& e : add.entries())
        fuzzCheck(!screens::codeListHas(permanent, e.code));
    fuzzCheck(list.entries().size() + add.entries().size() == 3);
    fuzzCheck(list.hasMore() == !add.entries().empty());
    fuzzCheck(list.count() == static_cast<std::int32_t>(list.entries().size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzCountries countries;
    static const bool ready = [] {
        app::testing::freshSettings();
        screens::CountrySource::install(&countries);
        return true;
    }();
    (void)ready;

    const os::String input = os::fromUtf8(reinterpret_cast<const char*>(data), size);
    int end = input.find(u'\n');
    if (end < 0) end = static_cast<int>(input.length());
    os::String list = input.substr(0, static_cast<std::uint32_t>(end));
    checkModels(list);

    std::uint32_t start = static_cast<std::uint32_t>(end) + 1;
    while (start < input.length()) {
        int next = input.find(u'\n', start);
        if (next < 0) next = static_cast<int>(input.length());
        const os::String line = input.substr(start, static_cast<std::uint32_t>(next) - start);
        start = static_cast<std::uint32_t>(next) + 1;
        if (line.isEmpty()) continue;
        const os::String code = line.substr(1);
        switch (*line.charAt(0)) {
        case u'+': {
            const os::String added = screens::codeListAdd(list, code);
            fuzzCheck(added.length() >= list.length());
            if (!code.isEmpty()) fuzzCheck(screens::codeListHas(added, code));
            fuzzCheck(added.length() <= list.length() + code.length() + 1);
            // Adding again changes nothing.
            fuzzCheck(screens::codeListAdd(added, code).equals(added));
            list = added;
            break;
        }
        case u'-': {
            const os::String removed = screens::codeListRemove(list, code);
            fuzzCheck(removed.length() <= list.length());
            if (!screens::codeListHas(list, code)) fuzzCheck(removed.equals(list));
            list = removed;
            break;
        }
        default:
            (void)screens::codeListHas(list, code);
            break;
        }
    }
    checkModels(list);
    return 0;
}
