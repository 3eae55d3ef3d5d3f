// The application's index files: the contacts text index in the program's
// content root, which the contacts screen, received messages and the
// friends service search.
#pragma once

#include <memory>

#include "app/core/Services.h"

namespace program {

// A search::TextIndexFile over the content root; built also when the root
// holds no index, which then answers nothing.
std::unique_ptr<app::Service> makeIndexFiles();

}  // namespace program
