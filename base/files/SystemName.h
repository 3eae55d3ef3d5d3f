// Texts crossing into the platform's file calls: UTF-16 paths become UTF-8
// device paths, and names coming back become UTF-16 again.  Used by the file
// layer only.
#pragma once

#include <cstddef>

namespace os {

class String;

// The UTF-8 form of a path for one call: on the stack when short.
class SystemName {
public:
    explicit SystemName(const String& text);
    ~SystemName();
    SystemName(const SystemName&) = delete;
    SystemName& operator=(const SystemName&) = delete;

    const char* c_str() const { return data_; }

private:
    char small_[512];
    char* data_;
};

// The UTF-16 form of a UTF-8 name from the system; the empty string when the
// bytes are not UTF-8 (such a name cannot be written back).
String fromSystemName(const char* name);

}  // namespace os
