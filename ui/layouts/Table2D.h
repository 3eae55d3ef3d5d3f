// A grid of item pointers addressed as (column, row): one owned row array
// per row, each exactly `columns` wide.  A table that owns its items deletes
// (or frees, for plain records from os::Memory::allocate) the items of the
// rows and columns it drops.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "base/collections/PtrArray.h"

namespace ui {

template <class T>
class Table2D {
public:
    explicit Table2D(bool ownsItems, T* fill = nullptr) : fill_(fill), rowsOwnItems_(ownsItems) {}
    ~Table2D() { clear(); }
    Table2D(const Table2D&) = delete;
    Table2D& operator=(const Table2D&) = delete;

    std::uint32_t columns() const { return columns_; }
    std::uint32_t rows() const { return rows_.count(); }
    bool ownsItems() const { return rowsOwnItems_ != 0; }

    // No bounds check: column < columns(), row < rows().
    T* at(std::uint32_t column, std::uint32_t row) const { return rows_[row]->at(column); }
    // Stores without deleting what was there.
    void set(std::uint32_t column, std::uint32_t row, T* item) { rows_[row]->set(column, item); }

    // All or nothing: false, with the table as it was, when memory for the
    // new size cannot be had.
    bool resize(std::uint32_t columns, std::uint32_t rows) {
        const std::uint32_t kept = rows < rows_.count() ? rows : rows_.count();
        std::vector<std::unique_ptr<os::PtrArray<T>>> added;
        // A heap may also refuse by throwing; reserving only adds room, so
        // the table is still as it was.
        try {
            if (!rows_.reserve(rows)) return false;
            for (std::uint32_t r = 0; r < kept; ++r) {
                if (!rows_[r]->reserve(columns)) return false;
            }
            for (std::uint32_t r = rows_.count(); r < rows; ++r) {
                auto row = std::make_unique<os::PtrArray<T>>(rowsOwnItems_ != 0);
                if (!row->resize(columns)) return false;
                fillFrom(*row, 0);
                added.push_back(std::move(row));
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Nothing below can fail: every array has its room.
        rows_.resize(kept);
        for (std::uint32_t r = 0; r < kept; ++r) {
            os::PtrArray<T>& row = *rows_[r];
            const std::uint32_t old = row.count();
            row.resize(columns);
            fillFrom(row, old);
        }
        for (auto& row : added) rows_.append(row.release());
        columns_ = columns;
        return true;
    }

    void clear() {
        rows_.clear();
        columns_ = 0;
    }

private:
    void fillFrom(os::PtrArray<T>& row, std::uint32_t first) {
        if (!fill_) return;
        for (std::uint32_t c = first; c < row.count(); ++c) row.set(c, fill_);
    }

    T* fill_;
    std::uint32_t columns_ = 0;
    os::PtrArray<os::PtrArray<T>> rows_{true};
    std::uint8_t rowsOwnItems_;
};

}  // namespace ui
