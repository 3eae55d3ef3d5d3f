// A skin factory for tests: it takes over the parse result it is handed (as
// the skin object would), remembers the provider, and returns a fake skin, or
// null when told to act out "no memory".  Installs itself while it lives.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "graphics/skin/SkinData.h"

namespace skin::testing {

class RecordingSkinFactory final : public graphics::SkinFactory {
public:
    RecordingSkinFactory();
    ~RecordingSkinFactory() override;
    RecordingSkinFactory(const RecordingSkinFactory&) = delete;
    RecordingSkinFactory& operator=(const RecordingSkinFactory&) = delete;

    os::RefPtr<graphics::SkinServices> create(graphics::SkinProvider& provider,
                                              graphics::SkinData& data) override;

    void setOutOfMemory(bool value) { outOfMemory_ = value; }
    std::int32_t calls() const { return calls_; }
    graphics::SkinProvider* provider() const { return provider_; }
    // The last record handed over (its vectors moved out of the parser's).
    const graphics::SkinData& received() const { return received_; }

private:
    graphics::SkinFactory* previous_;
    graphics::SkinData received_;
    graphics::SkinProvider* provider_ = nullptr;
    std::int32_t calls_ = 0;
    bool outOfMemory_ = false;
};

}  // namespace skin::testing
