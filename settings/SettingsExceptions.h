// What the settings store and the profiles throw: a stored profile that is
// not in its version's form, and a value a setting refuses.
#pragma once

#include "base/system/Exception.h"

namespace settings {

namespace profile {

class ProfileFormatException : public os::FormatException {
public:
    using os::FormatException::FormatException;
};

}  // namespace profile

class SetSettingException : public os::Exception {
public:
    using os::Exception::Exception;
};

}  // namespace settings
