/*
 * Keeps vector image headers by id so that a repeated size query opens no file. A lookup tries the
 * records first, then the ids known to be unreadable, and only then the skin file; loading a whole
 * image also adds its header.
 */
#include "graphics/imagecache/VectorHeaderList.h"

#include <memory>

#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "graphics/skin/SkinProvider.h"

namespace graphics {

const VectorHeaderList::Record* VectorHeaderList::lookup(std::int32_t id) const {
    for (const Record& record : records_)
        if (record.id == id) return &record;
    return nullptr;
}

void VectorHeaderList::remember(std::int32_t id, const VectorImageHeader& header) {
    if (lookup(id) != nullptr) return;
    Record record;
    record.header = header;
    record.id = id;
    // A list that cannot grow only costs a header read next time.
    records_.pushBack(record);
}

const VectorHeaderList::Record* VectorHeaderList::find(std::int32_t id, SkinProvider* skin) {
    if (const Record* known = lookup(id)) return known;
    if (skin == nullptr) return nullptr;
    for (const std::int32_t unreadable : unreadable_)
        if (unreadable == id) return nullptr;
    std::unique_ptr<os::InputStream> stream(skin->openFile(id));
    // A missing file is not put in unreadable_, so the provider is asked again on the next call.
    if (!stream) return nullptr;
    VectorImageHeader header;
    bool read = false;
    try {
        read = VectorImage::readHeader(*stream, header);
    } catch (const os::FormatException&) {
        // damaged text
    } catch (const os::IOException&) {
        // a file cut short
    }
    if (!read) {
        // A list that cannot grow only costs another read next time.
        (void)unreadable_.pushBack(id);
        return nullptr;
    }
    remember(id, header);
    // Searched again because remember reports nothing: if the record could not be added, this
    // gives null.
    return lookup(id);
}

bool VectorHeaderList::loadImage(std::int32_t id, SkinProvider* skin, VectorImage& image) {
    if (skin == nullptr) return false;
    std::unique_ptr<os::InputStream> stream(skin->openFile(id));
    if (!stream) return false;
    VectorImage::load(image, *stream);
    // Reached only when load did not throw. The id may still be in unreadable_, but find checks
    // the records first, so this header wins.
    remember(id, image.header);
    return true;
}

}  // namespace graphics
