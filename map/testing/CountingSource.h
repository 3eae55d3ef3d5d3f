// A source over bytes the caller holds that counts the streams opened from
// it, so a test can tell whether a reader went to the data at all, or went
// again for something it should have kept.  Header-only, for fuzz targets
// too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "map/testing/BorrowedSource.h"

namespace map::testing {

class CountingSource final : public os::StreamSource {
public:
    CountingSource(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    os::InputStream* openStream(std::uint64_t offset, std::uint32_t length) override {
        ++opens;
        return bytes_.openStream(offset, length);
    }
    os::StreamSource* clone() override { return bytes_.clone(); }
    std::uint64_t size() override { return bytes_.size(); }
    const os::String& name() const override { return bytes_.name(); }

    std::uint32_t opens = 0;

private:
    BorrowedSource bytes_;
};

}  // namespace map::testing
