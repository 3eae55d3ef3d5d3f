// Image files are saved under the path with ".tmp" added and renamed over the
// path once complete, so that a failure never leaves a partial file or loses
// an older one.
#pragma once

namespace os {
class OutputStream;
class Path;
}  // namespace os

namespace graphics {

class Painter;

// Writes the painter's picture with write into the temporary file, then
// replaces the path with it.  Whatever write throws passes on with the
// temporary file removed; a file that cannot be made or replaced throws
// os::IOException.
void saveReplacing(const os::Path& path, const Painter& painter,
                   void (*write)(os::OutputStream& stream, const Painter& painter));

}  // namespace graphics
