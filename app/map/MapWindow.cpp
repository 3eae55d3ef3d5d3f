#include "app/map/MapWindow.h"

#include "base/text/String.h"

namespace app {

os::String MapWindow::describePoint(os::Point) { return os::String(); }

}  // namespace app
