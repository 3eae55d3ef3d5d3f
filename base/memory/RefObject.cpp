#include "base/memory/RefObject.h"

namespace os {

RefObject::~RefObject() = default;

}  // namespace os
