/*
 * Runs the write callback on a stream to a neighbouring file and swaps the result into place once
 * the stream is closed.
 */
#include "graphics/codecs/SaveReplacing.h"

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/text/String.h"

namespace graphics {

void saveReplacing(const os::Path& path, const Painter& painter,
                   void (*write)(os::OutputStream& stream, const Painter& painter)) {
    const os::Path temporary(path.text().concat(os::String(u".tmp")));
    try {
        os::FileOutputStream stream(temporary.text(), true);
        write(stream, painter);
        // Closing inside the try means that anything close throws also removes the temporary file,
        // and replace never runs on it.
        stream.close();
    } catch (...) {
        os::File::remove(temporary, false);
        throw;
    }
    if (!os::File::replace(temporary, path)) {
        os::File::remove(temporary, false);
        throw os::IOException(os::String::format(u"Cannot replace file \"%ls\"", path.text().c_str()));
    }
}

}  // namespace graphics
