// The repeated text and bytes fields of the message classes.  Like the run
// time's repeated message fields, a cleared field keeps its elements, and
// later additions reuse them, so a message cleared and filled again in a
// loop allocates once.
#pragma once

#include <memory>
#include <vector>

namespace os::protobuf {

template <typename T>
class RepeatedValues {
public:
    RepeatedValues() = default;
    RepeatedValues(const RepeatedValues& other) { MergeFrom(other); }
    RepeatedValues& operator=(const RepeatedValues& other) {
        if (this != &other) {
            Clear();
            MergeFrom(other);
        }
        return *this;
    }

    int size() const { return size_; }
    const T& Get(int index) const { return *elements_[static_cast<std::size_t>(index)]; }
    T* Mutable(int index) { return elements_[static_cast<std::size_t>(index)].get(); }
    // A new empty element at the end.
    T* Add() {
        if (static_cast<std::size_t>(size_) == elements_.size()) elements_.push_back(std::make_unique<T>());
        T* element = elements_[static_cast<std::size_t>(size_++)].get();
        *element = T();
        return element;
    }
    void Clear() { size_ = 0; }
    // Appends copies of the other field's elements (which may be this one's).
    void MergeFrom(const RepeatedValues& other) {
        const int count = other.size_;
        for (int i = 0; i < count; ++i) {
            const T value = other.Get(i);
            *Add() = value;
        }
    }

private:
    std::vector<std::unique_ptr<T>> elements_;
    int size_ = 0;
};

}  // namespace os::protobuf
