// What the updater throws: a task file not in its form, and an
// intermediate download that cannot be used.
#pragma once

#include "base/system/Exception.h"

namespace update {

class UpdaterTaskFormatException : public os::FormatException {
public:
    using os::FormatException::FormatException;
};

class IntermediateFileBrokenException : public os::Exception {
public:
    using os::Exception::Exception;
};

}  // namespace update
