// What the offer lists ask of the map store's product list.  The market code
// installs the application's store at start-up; without one no product is
// listed.
#pragma once

#include "base/text/String.h"

namespace update {

// One price of a product, as the store fills it from its catalogue.
struct StorePrice {
    float price = 0.0f;
    os::String text;      // shown beside the price
    os::String currency;  // ISO 4217 code; "XXX" stands for no currency
};

// A product entry of the store.
class StoreProduct {
public:
    virtual ~StoreProduct();
    // The answer of the entry's status object: true when the store's own
    // record of the product is to be shown.
    virtual bool status() const = 0;
};

class StoreModule {
public:
    virtual ~StoreModule();
    // The entry whose id equals productId exactly, or null.
    virtual const StoreProduct* findProduct(const os::String& productId) const = 0;

    static StoreModule* current();
    static void setCurrent(StoreModule* store);  // not owned; null clears
};

}  // namespace update
