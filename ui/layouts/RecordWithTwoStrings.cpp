#include "ui/layouts/RecordWithTwoStrings.h"

namespace ui {

RecordWithTwoStrings& RecordWithTwoStrings::operator=(const RecordWithTwoStrings& other) {
    if (this == &other) return *this;
    name = other.name;
    first = other.first;
    second = other.second;
    return *this;
}

RecordWithTwoStrings::~RecordWithTwoStrings() = default;

bool appendMask(RecordList& records, const os::String& mask) {
    // The new element starts empty; the mask record is assigned into it.
    if (!records.pushBack()) return false;
    records.back() = RecordWithTwoStrings(os::TrText{nullptr, nullptr}, mask, os::String());
    return true;
}

}  // namespace ui
