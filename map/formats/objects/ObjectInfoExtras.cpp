/*
 * Holds the optional attachments of an object record and lends them out as plain pointers, null
 * where nothing was set.
 */
#include "map/formats/objects/ObjectInfoExtras.h"

#include <utility>

namespace map {

ObjectHandle::~ObjectHandle() = default;

os::StringMap* ObjectHandle::contacts() const { return nullptr; }

ObjectPoints* ObjectHandle::pointData() const { return nullptr; }

ObjectInfoExtras::ObjectInfoExtras() = default;

// Fixes the release order as contacts, points, names; by default members would go in the reverse
// order.
ObjectInfoExtras::~ObjectInfoExtras() {
    contacts_.reset();
    pointData_.reset();
    namesAndPoints_.reset();
}

// Ownership stays here: the pointer ends with this object or the next setContacts.
os::StringMap* ObjectInfoExtras::contacts() const { return contacts_.get(); }

ObjectPoints* ObjectInfoExtras::pointData() const { return pointData_.get(); }

ObjectPoints* ObjectInfoExtras::namesAndPoints() const { return namesAndPoints_.get(); }

void ObjectInfoExtras::setContacts(std::unique_ptr<os::StringMap> contacts) {
    contacts_ = std::move(contacts);
}

void ObjectInfoExtras::setPointData(std::unique_ptr<ObjectPoints> points) { pointData_ = std::move(points); }

void ObjectInfoExtras::setNamesAndPoints(std::unique_ptr<ObjectPoints> points) {
    namesAndPoints_ = std::move(points);
}

}  // namespace map
