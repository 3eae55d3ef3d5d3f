// What a map attaches to a resolved object information record when the
// request asks for more than the basic fields: the contact texts (request flag
// 0x800), the point data (0x1000) and the named points (0x8000).
#pragma once

#include <memory>

#include "base/collections/StringMap.h"
#include "map/formats/objects/ObjectPoints.h"

namespace map {

// The extension of an object information record as the information screens
// read it.  The record's owner knows only this interface; a record without
// extras answers nothing.
class ObjectHandle {
public:
    virtual ~ObjectHandle();

    // Contact texts by the keys of PoiContactKeys, or null.
    virtual os::StringMap* contacts() const;
    // The object's shape, or null.
    virtual ObjectPoints* pointData() const;

protected:
    ObjectHandle() = default;
    ObjectHandle(const ObjectHandle&) = default;
    ObjectHandle& operator=(const ObjectHandle&) = default;
};

class ObjectInfoExtras : public ObjectHandle {
public:
    ObjectInfoExtras();
    ~ObjectInfoExtras() override;

    ObjectInfoExtras(const ObjectInfoExtras&) = delete;
    ObjectInfoExtras& operator=(const ObjectInfoExtras&) = delete;

    os::StringMap* contacts() const override;
    ObjectPoints* pointData() const override;
    // The named points, or null.
    ObjectPoints* namesAndPoints() const;

    // Each takes ownership.  The creator sets each once; setting one again
    // destroys the one it held.
    void setContacts(std::unique_ptr<os::StringMap> contacts);
    void setPointData(std::unique_ptr<ObjectPoints> points);
    void setNamesAndPoints(std::unique_ptr<ObjectPoints> points);

private:
    std::unique_ptr<os::StringMap> contacts_;
    std::unique_ptr<ObjectPoints> pointData_;
    std::unique_ptr<ObjectPoints> namesAndPoints_;
};

}  // namespace map
