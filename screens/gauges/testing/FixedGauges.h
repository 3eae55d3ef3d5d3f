// A gauge registry whose listed keys show fixed texts, installed as the
// program's while it lives: for the screens that look their fields up.
#pragma once

#include <memory>
#include <vector>

#include "base/text/String.h"
#include "screens/gauges/GaugeRegistry.h"

namespace screens::testing {

class FixedGaugeField final : public GaugeField {
public:
    FixedGaugeField(const os::String& value, const os::String& unit) : value_(value), unit_(unit) {}
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences&) override {
        value = value_;
        unit = unit_;
        ++asked;
    }
    void reset() override { ++resets; }

    int asked = 0;
    int resets = 0;

private:
    os::String value_;
    os::String unit_;
};

class FixedGauges {
public:
    struct Entry {
        const char16_t* key;
        const char16_t* value;
        const char16_t* unit;
        // Ready, untranslated; empty gives a field without a caption.  The
        // texts are copied while the registry is made.
        const char16_t* caption;
    };

    explicit FixedGauges(const std::vector<Entry>& entries)
        : registry_([](const os::String&) { return true; }) {
        GaugeFactories factories;
        for (const Entry& entry : entries) {
            const Entry e = entry;
            factories.add(os::String(e.key), [e] {
                GaugeSource source;
                source.field = std::make_unique<FixedGaugeField>(os::String(e.value), os::String(e.unit));
                source.readyCaption = os::String(e.caption);
                return source;
            });
        }
        registry_.create(factories);
        registry_.setGaugesDrawable(true);
        GaugeRegistry::install(&registry_);
    }
    ~FixedGauges() {
        if (GaugeRegistry::installed() == &registry_) GaugeRegistry::install(nullptr);
    }
    FixedGauges(const FixedGauges&) = delete;
    FixedGauges& operator=(const FixedGauges&) = delete;

    GaugeRegistry& registry() { return registry_; }
    // The fixed field of the key; null for one not listed.
    FixedGaugeField* field(const os::String& key) {
        GaugeKind* kind = registry_.findField(key);
        return kind != nullptr ? dynamic_cast<FixedGaugeField*>(kind->source()) : nullptr;
    }

private:
    GaugeRegistry registry_;
};

}  // namespace screens::testing
