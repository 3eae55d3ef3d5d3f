// Whatever the settings file holds as the list of detected GPS sources.
// Three sources are registered; every entry read back must name one of them
// with the kind of its name, there can be no more entries than separators
// allow, and the list joined again must read back as the same sources.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/system/ApplicationBaseSeam.h"
#include "base/text/Encoding.h"
#include "gps/source/GpsSourceConfig.h"
#include "gps/source/GpsSourceHub.h"

namespace {

void fuzzCheck(bool condition) {
    if (!condition) std::abort();
}

class QuietApplication final : public os::ApplicationBaseSeam {
public:
    void postMessage(std::int32_t, std::intptr_t) override {}
};

class NamedSource final : public gps::FixSource {
public:
    explicit NamedSource(const char16_t* name) : name_(name) {}
    os::String name() const override { return name_; }

private:
    os::String name_;
};

template <int Slot>
class NamedProvider final : public gps::GpsSourceProvider {
public:
    explicit NamedProvider(const char16_t* name) : name_(name) {}
    gps::FixSource* createSource() override { return new NamedSource(name_); }

private:
    const char16_t* name_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 16) return 0;
    static QuietApplication application;
    static gps::GpsSourceHub* hub = [] {
        auto* made = new gps::GpsSourceHub(application);
        made->addProvider(new NamedProvider<0>(u"Operating system (GPS API)"));
        made->addProvider(new NamedProvider<1>(u"COM ports"));
        made->addProvider(new NamedProvider<2>(u"Demo track"));
        return made;
    }();

    const os::String text = os::fromUtf8(reinterpret_cast<const char*>(data), size);
    std::uint32_t separators = 0;
    for (std::uint32_t i = 0; i < text.length(); ++i) separators += *text.charAt(i) == u';' ? 1 : 0;

    gps::GpsSourceConfigList list;
    gps::parseDetectedSources(*hub, text, list);
    fuzzCheck(list.size() <= separators + 1);
    for (const gps::GpsSourceConfig& config : list) {
        fuzzCheck(hub->findSource(config.sourceName) != nullptr);
        fuzzCheck(config.kind == gps::sourceKindOf(config.sourceName) && config.kind != gps::kSourceNone);
    }

    const os::String joined = gps::joinDescriptions(*hub, list, os::String(u";"), false);
    gps::GpsSourceConfigList again;
    gps::parseDetectedSources(*hub, joined, again);
    fuzzCheck(again.size() == list.size());
    for (std::uint32_t i = 0; i < list.size(); ++i) fuzzCheck(again[i].sourceName.equals(list[i].sourceName));
    return 0;
}
