// The command line is whatever the person or the program that started us
// typed: any tokens must give a record without a crash, a map path that is
// one of the tokens as it was given (or the value split off an option token
// at its "="), and restart arguments of at most the one option that
// survives a restart.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup/StartupOptions.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    // Two bytes a code unit; a newline ends a token.
    std::vector<std::u16string> tokens(1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit == u'\n')
            tokens.emplace_back();
        else
            tokens.back().push_back(unit);
    }
    os::Vector<os::String> arguments;
    for (const std::u16string& token : tokens) {
        if (!arguments.pushBack(os::String(token.data(), static_cast<std::uint32_t>(token.size())))) return 0;
    }
    const app::StartupOptions options(arguments);
    const os::String map = options.mapPath();
    if (!map.isEmpty()) {
        bool found = false;
        for (std::uint32_t i = 0; i < arguments.size() && !found; ++i) {
            const os::String& token = arguments[i];
            const int equals = token.find(u'=');
            found =
                token == map || (equals > 0 && token.substr(static_cast<std::uint32_t>(equals) + 1) == map);
        }
        if (!found) std::abort();
    }
    os::Vector<os::String> restart;
    options.restartArguments(restart);
    if (restart.size() > 1 || (restart.size() == 1) != options.suppressMessages()) std::abort();
    return 0;
}
