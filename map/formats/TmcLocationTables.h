// The part that vector maps of header version 22 and later add for their
// traffic location codes and their own street entry layout, in which the
// house number ranges come before the buildings and there are no crossings.
#pragma once

#include <memory>

#include "map/formats/StreamHolder.h"
#include "map/formats/VectorMapBase.h"

namespace map {

class TmcLocationTables : public virtual VectorMapBase {
public:
    ~TmcLocationTables() override;

    // Whether the street readers take the traffic layout of a street.
    virtual bool tmcCheck(const MapObject& object);

    // No map class holds a table of its own: always null.
    TmcLocationTable* getTmcLocationTable() override;
    // The point of the code's location when the header announces traffic
    // data (word 112) and the map has a table; {0, 0} otherwise.
    void lookupTmcLocation(TmcLocation& out, std::uint32_t locationCode) override;

    using VectorMapBase::hasObjectSubData;
    bool hasObjectSubData(const MapObject& object, std::int32_t query, StreamHolder* holder) override;
    // The traffic layout has no crossings: the lists stay as they are.
    void searchHousesByNumber(const MapObject& object, SubObjectFilter& filter, FoundObjectIterator*& listA,
                              FoundObjectIterator*& listB, StreamHolder* holder) override;
    void searchHousesByPlace(const MapObject& object, SubObjectFilter& filter, FoundObjectIterator*& listA,
                             FoundObjectIterator*& listB, StreamHolder* holder) override;

    // Null until the street data is first read.
    StreamHolder* streetData() const { return streetData_.get(); }
    void setStreetData(std::unique_ptr<StreamHolder> holder) { streetData_ = std::move(holder); }

protected:
    // VectorMapBase is a virtual base: the most derived class constructs
    // it, so this initialiser never runs (the compiler still wants one).
    TmcLocationTables() : VectorMapBase(unusedLocation(), 0) {}
    static MapFileLocation& unusedLocation();

private:
    std::unique_ptr<StreamHolder> streetData_;
};

}  // namespace map
