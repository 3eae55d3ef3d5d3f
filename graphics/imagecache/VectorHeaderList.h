// The headers of the skin's vector images, by named image id, in the order the
// images were first measured: kind-12 images are sized from them without
// loading their shapes.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/codecs/VectorImage.h"

namespace graphics {

class SkinProvider;

class VectorHeaderList {
public:
    struct Record {
        VectorImageHeader header;
        std::int32_t id = 0;
    };

    // The record of the id; a new one is read from the skin file of the id when there is
    // none yet.  Null without a provider, a file or a readable header; a file whose header
    // does not read is not read again (until clear or a loadImage of it).
    const Record* find(std::int32_t id, SkinProvider* skin);
    // Loads the whole image of the id into image, recording its header when the id is new.
    // False without a provider or a file.  The readers' format and stream exceptions pass.
    bool loadImage(std::int32_t id, SkinProvider* skin, VectorImage& image);
    // Empties the list and frees its storage.
    void clear() {
        records_.clearAndFree();
        unreadable_.clearAndFree();
    }
    std::uint32_t size() const { return records_.size(); }

private:
    const Record* lookup(std::int32_t id) const;
    void remember(std::int32_t id, const VectorImageHeader& header);

    os::Vector<Record> records_;
    // Ids whose file is there but whose header did not read: the labels ask
    // for an icon's size at every layout, and the read would throw each time.
    os::Vector<std::int32_t> unreadable_;
};

}  // namespace graphics
