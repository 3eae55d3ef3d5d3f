// A unit that nothing refers to: all it does is number a module class while
// the program starts, as the areas' self-registering units do.
#include "base/system/StaticInit.h"

namespace registration_check {
namespace {

struct Tag {};

[[maybe_unused]] const std::uint32_t kId = os::ModuleClassId<Tag>::value();

}  // namespace
}  // namespace registration_check
