// Stand-ins for what the result lists ask of the map: a search around a
// point answered from a list of records with their distances, name variants
// by object name, whether online points take part, and the reference
// position.  It installs itself while it lives.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/collections/StringMap.h"
#include "base/text/LocalizedNames.h"
#include "base/text/SearchPattern.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectInfoExtras.h"
#include "screens/dialogs/objects/SearchResultLists.h"

namespace screens::testing {

class FakeResultListMap final : public ResultListMap {
public:
    struct Found {
        map::ObjectInfo record;
        // Metres from the search center; the stream hands them out in the
        // order they were added.
        float distance = 0;
        os::StringMap extras;
    };

    FakeResultListMap() { ResultListMap::install(this); }
    ~FakeResultListMap() override { ResultListMap::install(nullptr); }
    FakeResultListMap(const FakeResultListMap&) = delete;
    FakeResultListMap& operator=(const FakeResultListMap&) = delete;

    void add(const map::ObjectInfo& record, float distance, os::StringMap extras = os::StringMap()) {
        found.push_back({record, distance, std::move(extras)});
    }

    std::unique_ptr<map::FoundObjectIterator> searchAround(const os::Point& center,
                                                           const os::SearchPattern& pattern,
                                                           map::ObjectTypeSet*) override {
        centers.push_back(center);
        patterns.push_back(pattern.toText());
        if (!present) return nullptr;
        return std::make_unique<Stream>(found);
    }
    void nameVariants(const map::ObjectInfo& object, std::vector<os::LocalizedNames>& out) override {
        const auto it = variants.find(std::u16string(object.name.c_str(), object.name.length()));
        if (it == variants.end()) return;
        out.insert(out.end(), it->second.begin(), it->second.end());
    }
    bool onlinePoisTakePart(const map::ObjectTypeSet*) override { return online; }
    os::Point referencePosition() override { return reference; }

    std::vector<Found> found;
    // Name variants by the object's name.
    std::map<std::u16string, std::vector<os::LocalizedNames>> variants;
    bool present = true;
    bool online = true;
    os::Point reference{0, 0};
    std::vector<os::Point> centers;
    std::vector<os::String> patterns;

private:
    // The records as pooled found objects, each with its extras as contacts.
    class Stream final : public map::FoundObjectIterator {
    public:
        explicit Stream(const std::vector<Found>& found) {
            for (const Found& f : found) {
                map::FoundObject* object = map::FoundObject::acquire();
                object->position = f.record.position;
                object->kind = f.record.kind;
                object->typeCode = f.record.typeCode;
                object->setPriority(f.distance);
                map::FoundObject::setInfo(*object, f.record);
                auto extras = std::make_unique<map::ObjectInfoExtras>();
                if (f.extras.count() != 0) extras->setContacts(std::make_unique<os::StringMap>(f.extras));
                map::FoundObject::setHandle(*object, extras.release());
                objects_.push_back(object);
            }
        }
        ~Stream() override {
            for (map::FoundObject* object : objects_) map::FoundObject::release(object);
        }
        map::FoundObject* current() override { return at_ < objects_.size() ? objects_[at_] : nullptr; }
        map::FoundObject* next() override {
            if (at_ < objects_.size()) ++at_;
            return current();
        }

    private:
        std::vector<map::FoundObject*> objects_;
        std::size_t at_ = 0;
    };
};

}  // namespace screens::testing
