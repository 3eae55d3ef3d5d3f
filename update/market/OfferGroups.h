// The store's list screens show one line per set of maps: products that
// cover the same maps are gathered into a group, and the line shows the
// group's lowest price.
#pragma once

#include <cstdint>

#include "base/collections/List.h"
#include "base/collections/PtrArray.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "update/market/StoreModule.h"

namespace update {

// A product as a line of the store shows it.  A blank offer (value 0, empty
// texts, no prices) stands for a product the store does not list.
struct ProductOffer {
    std::int32_t value = 0;
    os::String text1;
    os::String text2;
    os::String productId;
    os::String text;
    os::String text3;
    os::Vector<StorePrice> prices;
};

struct OfferGroup {
    virtual ~OfferGroup() = default;

    // True when mapIds holds the same ids as the group, each as often, in
    // any order.
    bool sameMapIds(const os::Vector<os::String>& mapIds) const;

    os::List<os::String> mapIds;
    os::List<ProductOffer> products;  // in the order they came
    os::String name;
};

class OfferGroups {
public:
    OfferGroups() = default;
    OfferGroups(const OfferGroups&) = delete;
    OfferGroups& operator=(const OfferGroups&) = delete;

    // Puts the product into the group of its map ids, made when there is
    // none, and returns that group's index (-1 when out of memory).  The
    // store decides whether the product's record or a blank one is kept;
    // a newer record of a product replaces the older one.
    std::int32_t add(const os::String& productId, const os::String& text, std::int32_t value,
                     const os::String& text1, const os::String& text2, const os::String& text3,
                     const os::Vector<StorePrice>& prices, const os::Vector<os::String>& mapIds,
                     const os::String& name);

    // The lowest price of the group at index, with its text and currency;
    // prices without a currency do not count.  Among equal prices the first
    // one stays.  False for index -1 and for a group without any price.
    bool bestPrice(std::int32_t index, float& price, os::String& text, os::String& currency) const;

    std::uint32_t count() const { return groups_.count(); }
    const OfferGroup& group(std::uint32_t index) const { return *groups_[index]; }

private:
    os::PtrArray<OfferGroup> groups_{true};
};

}  // namespace update
