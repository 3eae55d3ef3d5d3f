// One place the user chose from a search: a plain point (single item), a
// map object with the parts of its address, or a street.  The history keeps
// its entries only for the length of one operation; the file is the store.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "map/formats/objects/ComposedText.h"

namespace os {
class DataWriter;
}  // namespace os

namespace proto::cloud {
class HistoryItem;
class SingleHistoryItem;
}  // namespace proto::cloud

namespace search {

// Item kinds the history gives a meaning of its own.
inline constexpr std::int32_t kHistoryKindPoint = 1;
inline constexpr std::int32_t kHistoryKindHouse = 7;
inline constexpr std::int32_t kHistoryKindCrossing = 8;
inline constexpr std::int32_t kHistoryKindUntypedPoint = 9;

class HistoryItem {
public:
    static constexpr std::int32_t kClassSingle = 0;
    static constexpr std::int32_t kClassObject = 1;
    static constexpr std::int32_t kClassStreet = 3;

    HistoryItem() : HistoryItem(kClassSingle) {}
    virtual ~HistoryItem();

    virtual std::unique_ptr<HistoryItem> clone() const;
    // The class word and the body of the file's current version.
    virtual void writeBody(os::DataWriter& writer) const;
    // The object item's text F; empty for the other classes.
    virtual os::String subTypeKey() const;
    virtual void toProto(proto::cloud::HistoryItem& message) const;

    // Crossings are the same place when they lie at the same position, so a
    // crossing named from either street is kept once.
    bool equals(const HistoryItem& other) const;

    std::int32_t itemClass() const { return class_; }

    map::ComposedText name;
    map::ComposedText description;
    std::int32_t kind = kHistoryKindPoint;
    std::int32_t type = 0;
    std::int32_t x = -1;
    std::int32_t y = -1;
    // -1 when none; the file keeps only the low 8 bits (255 reads back as
    // 65535), and the presentation takes the low 16 bits.
    std::int32_t scale = -1;
    std::uint32_t useCount = 0;
    // UTC; the cleared value when the place carries no time.
    os::DateTime time;
    // The outline of a house or crossing, shared between copies; null when
    // there is none.
    std::shared_ptr<const std::vector<os::Point>> points;

protected:
    explicit HistoryItem(std::int32_t itemClass) : class_(itemClass) {}
    HistoryItem(const HistoryItem&) = default;
    HistoryItem& operator=(const HistoryItem&) = default;

    void writeHeaderless(os::DataWriter& writer) const;
    void commonToProto(proto::cloud::SingleHistoryItem& message) const;

private:
    std::int32_t class_;
};

// A map object: its name A, its address parts B to E (B and C form a pair,
// D and E follow) and its sub-type key F.  The shown name and description
// are made from them, never stored.
class HistoryObjectItem : public HistoryItem {
public:
    HistoryObjectItem() : HistoryItem(kClassObject) {}

    std::unique_ptr<HistoryItem> clone() const override;
    void writeBody(os::DataWriter& writer) const override;
    os::String subTypeKey() const override { return f; }
    void toProto(proto::cloud::HistoryItem& message) const override;

    // The name and description from A to E, the kind and the type.
    void rebuildTexts();

    os::String a, b, c, d, e, f;
};

// A street: S1 is its name and S2 its description.
class HistoryStreetItem : public HistoryItem {
public:
    HistoryStreetItem() : HistoryItem(kClassStreet) {}

    std::unique_ptr<HistoryItem> clone() const override;
    void writeBody(os::DataWriter& writer) const override;
    void toProto(proto::cloud::HistoryItem& message) const override;

    // The name and description from S1 and S2.
    void rebuildTexts();

    os::String s1, s2;
};

// The history list and the favourites list: each entry owned by its list.
using HistoryList = std::vector<std::unique_ptr<HistoryItem>>;

// A composed text of one part.
map::ComposedText composedOf(const os::String& text);

}  // namespace search
