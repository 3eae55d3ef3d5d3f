#include "update/market/OfferGroups.h"

#include <limits>
#include <memory>

namespace update {

namespace {

constexpr float kNoPrice = std::numeric_limits<float>::max();

ProductOffer offerFor(const os::String& productId, const os::String& text, std::int32_t value,
                      const os::String& text1, const os::String& text2, const os::String& text3,
                      const os::Vector<StorePrice>& prices) {
    ProductOffer offer;
    StoreModule* store = StoreModule::current();
    const StoreProduct* product = store ? store->findProduct(productId) : nullptr;
    if (product && product->status()) {
        offer.value = value;
        offer.text1 = text1;
        offer.text2 = text2;
        offer.productId = productId;
        offer.text = text;
        offer.text3 = text3;
        offer.prices = prices;
    }
    return offer;
}

}  // namespace

bool OfferGroup::sameMapIds(const os::Vector<os::String>& ids) const {
    if (mapIds.count() != ids.size()) return false;
    os::Vector<std::uint8_t> matched;
    if (!matched.resize(ids.size())) return false;
    for (const os::String& id : mapIds) {
        std::uint32_t i = 0;
        while (i < ids.size() && (matched[i] || !ids[i].equals(id))) ++i;
        if (i == ids.size()) return false;
        matched[i] = 1;
    }
    return true;
}

std::int32_t OfferGroups::add(const os::String& productId, const os::String& text, std::int32_t value,
                              const os::String& text1, const os::String& text2, const os::String& text3,
                              const os::Vector<StorePrice>& prices, const os::Vector<os::String>& mapIds,
                              const os::String& name) {
    ProductOffer offer = offerFor(productId, text, value, text1, text2, text3, prices);

    for (std::uint32_t index = 0; index < groups_.count(); ++index) {
        OfferGroup& group = *groups_[index];
        if (!group.sameMapIds(mapIds)) continue;
        os::List<ProductOffer>& products = group.products;
        for (auto p = products.firstPosition(); p != products.endPosition(); p = p->next) {
            if (products.valueAt(p).productId.equals(productId)) {
                products.remove(p);
                break;
            }
        }
        // A blank offer only holds the group's place until a real product comes.
        if (productId.length() != 0 && products.count() == 1 && products.front().productId.length() == 0) {
            products.remove(products.firstPosition());
        }
        products.pushBack(offer);
        return static_cast<std::int32_t>(index);
    }

    auto group = std::make_unique<OfferGroup>();
    for (const os::String& id : mapIds) group->mapIds.pushBack(id);
    group->products.pushBack(offer);
    group->name = name;
    if (!groups_.append(group.get())) return -1;
    group.release();
    return static_cast<std::int32_t>(groups_.count() - 1);
}

bool OfferGroups::bestPrice(std::int32_t index, float& price, os::String& text, os::String& currency) const {
    if (index < 0 || static_cast<std::uint32_t>(index) >= groups_.count()) return false;
    const os::String noCurrency(u"XXX");
    price = kNoPrice;
    for (const ProductOffer& offer : groups_[static_cast<std::uint32_t>(index)]->products) {
        for (const StorePrice& record : offer.prices) {
            if ((price == kNoPrice || price > record.price) &&
                record.currency.compareRangeNoCase(noCurrency) != 0) {
                price = record.price;
                text = record.text;
                currency = record.currency;
            }
        }
    }
    return price < kNoPrice;
}

}  // namespace update
