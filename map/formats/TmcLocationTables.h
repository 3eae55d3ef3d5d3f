// The part that vector maps of header version 22 and later add for their
// traffic location codes and their own street entry layout.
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

    TmcLocationTable* getTmcLocationTable() override;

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
