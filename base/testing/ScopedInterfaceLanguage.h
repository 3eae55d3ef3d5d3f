// Switches the process-wide interface language for one scope and puts the
// previous one back when the scope ends, so that a failing test cannot leave
// the code page of later tests changed.
#pragma once

#include <cstdint>

namespace os::testing {

class ScopedInterfaceLanguage {
public:
    explicit ScopedInterfaceLanguage(std::uint16_t langId);
    ~ScopedInterfaceLanguage();
    ScopedInterfaceLanguage(const ScopedInterfaceLanguage&) = delete;
    ScopedInterfaceLanguage& operator=(const ScopedInterfaceLanguage&) = delete;

private:
    std::uint16_t previous_;
};

}  // namespace os::testing
