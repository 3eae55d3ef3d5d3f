#include "update/market/OfferGroups.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "base/testing/Printers.h"

namespace update {
namespace {

// A store that lists the products given to it, each with its status answer.
class FakeStore : public StoreModule {
public:
    struct Product : StoreProduct {
        explicit Product(bool answer) : answer(answer) {}
        bool status() const override { return answer; }
        bool answer;
    };

    void list(const std::u16string& id, bool status) { products_.insert_or_assign(id, Product(status)); }

    const StoreProduct* findProduct(const os::String& productId) const override {
        auto it = products_.find(std::u16string(productId.c_str(), productId.length()));
        return it == products_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::u16string, Product> products_;
};

os::Vector<os::String> ids(std::initializer_list<const char16_t*> list) {
    os::Vector<os::String> out;
    for (const char16_t* id : list) out.pushBack(os::String(id));
    return out;
}

os::Vector<StorePrice> prices(std::initializer_list<StorePrice> list) {
    os::Vector<StorePrice> out;
    for (const StorePrice& p : list) out.pushBack(p);
    return out;
}

template <class T>
const T& firstOf(const os::List<T>& list) {
    return *list.begin();
}

template <class T>
const T& lastOf(const os::List<T>& list) {
    return *--list.end();
}

std::vector<std::string> productIdsOf(const OfferGroup& group) {
    std::vector<std::string> out;
    for (const ProductOffer& offer : group.products) out.push_back(os::testing::toUtf8(offer.productId));
    return out;
}

class OfferGroupsTest : public ::testing::Test {
protected:
    void SetUp() override { StoreModule::setCurrent(&store_); }
    void TearDown() override { StoreModule::setCurrent(nullptr); }

    // A product with texts made from its id and value, so the record that
    // was kept can be told apart.
    std::int32_t add(const char16_t* productId, std::int32_t value, const os::Vector<os::String>& mapIds,
                     const os::Vector<StorePrice>& offerPrices = {}, const char16_t* name = u"group") {
        std::u16string id(productId);
        return groups_.add(os::String(productId), os::String((u"text " + id).c_str()), value,
                           os::String((u"one " + id).c_str()), os::String((u"two " + id).c_str()),
                           os::String((u"three " + id).c_str()), offerPrices, mapIds, os::String(name));
    }

    FakeStore store_;
    OfferGroups groups_;
};

TEST(OfferGroupTest, SameMapIdsComparesAsMultisets) {
    struct Case {
        std::initializer_list<const char16_t*> group;
        std::initializer_list<const char16_t*> other;
        bool same;
    };
    const Case cases[] = {
        {{u"A", u"B"}, {u"B", u"A"}, true},
        {{u"A", u"B"}, {u"A", u"B", u"B"}, false},
        {{u"A", u"A", u"B"}, {u"A", u"B", u"B"}, false},
        {{u"A", u"B", u"A"}, {u"A", u"A", u"B"}, true},
        {{u"A", u"B"}, {u"A", u"C"}, false},
        {{u"A"}, {u"a"}, false},
        {{}, {}, true},
    };
    for (const Case& c : cases) {
        OfferGroup group;
        for (const char16_t* id : c.group) group.mapIds.pushBack(os::String(id));
        EXPECT_EQ(group.sameMapIds(ids(c.other)), c.same)
            << "group of " << c.group.size() << " ids against " << c.other.size();
    }
}

TEST_F(OfferGroupsTest, ProductsWithTheSameMapsShareAGroup) {
    for (const char16_t* id : {u"p1", u"p2", u"p3", u"p4"}) store_.list(id, true);
    EXPECT_EQ(add(u"p1", 1, ids({u"A", u"B"}), {}, u"first"), 0);
    EXPECT_EQ(add(u"p2", 2, ids({u"A", u"B", u"B"}), {}, u"second"), 1);
    EXPECT_EQ(add(u"p3", 3, ids({u"B", u"A"}), {}, u"third"), 0);
    EXPECT_EQ(add(u"p4", 4, ids({u"C"})), 2);
    ASSERT_EQ(groups_.count(), 3u);

    const OfferGroup& group = groups_.group(0);
    EXPECT_EQ(productIdsOf(group), (std::vector<std::string>{"p1", "p3"}));
    // The group keeps the name and map ids it was made with.
    EXPECT_EQ(group.name, os::String(u"first"));
    ASSERT_EQ(group.mapIds.count(), 2u);
    EXPECT_EQ(firstOf(group.mapIds), os::String(u"A"));
    EXPECT_EQ(lastOf(group.mapIds), os::String(u"B"));

    // The record is taken in the store's order of fields.
    const ProductOffer& offer = lastOf(group.products);
    EXPECT_EQ(offer.value, 3);
    EXPECT_EQ(offer.text1, os::String(u"one p3"));
    EXPECT_EQ(offer.text2, os::String(u"two p3"));
    EXPECT_EQ(offer.productId, os::String(u"p3"));
    EXPECT_EQ(offer.text, os::String(u"text p3"));
    EXPECT_EQ(offer.text3, os::String(u"three p3"));
}

TEST_F(OfferGroupsTest, ALaterRecordOfAProductReplacesTheEarlierOne) {
    store_.list(u"p1", true);
    store_.list(u"p2", true);
    add(u"p1", 1, ids({u"A"}), prices({{9.0f, os::String(u"9 EUR"), os::String(u"EUR")}}));
    add(u"p2", 2, ids({u"A"}));
    EXPECT_EQ(add(u"p1", 7, ids({u"A"}), prices({{4.0f, os::String(u"4 EUR"), os::String(u"EUR")}})), 0);

    const OfferGroup& group = groups_.group(0);
    EXPECT_EQ(productIdsOf(group), (std::vector<std::string>{"p2", "p1"}));
    EXPECT_EQ(lastOf(group.products).value, 7);
    ASSERT_EQ(lastOf(group.products).prices.size(), 1u);
    EXPECT_EQ(lastOf(group.products).prices[0].price, 4.0f);
}

TEST_F(OfferGroupsTest, StoreDecidesBetweenRecordAndBlank) {
    store_.list(u"refused", false);
    store_.list(u"listed", true);
    // Not listed and listed with a negative status both give blank offers,
    // and the second blank replaces the first.
    add(u"unknown", 5, ids({u"A"}), prices({{1.0f, os::String(u"1"), os::String(u"EUR")}}));
    ASSERT_EQ(groups_.group(0).products.count(), 1u);
    const ProductOffer& blank = firstOf(groups_.group(0).products);
    EXPECT_EQ(blank.value, 0);
    EXPECT_EQ(blank.productId.length() + blank.text.length() + blank.text1.length(), 0u);
    EXPECT_TRUE(blank.prices.isEmpty());
    add(u"refused", 6, ids({u"A"}));
    EXPECT_EQ(productIdsOf(groups_.group(0)), (std::vector<std::string>{""}));

    // The first real product drops the group's lone blank offer.
    add(u"listed", 7, ids({u"A"}));
    EXPECT_EQ(productIdsOf(groups_.group(0)), (std::vector<std::string>{"listed"}));

    // A blank offer behind a real one is kept: only a lone blank gives way.
    add(u"unknown", 8, ids({u"A"}));
    store_.list(u"other", true);
    add(u"other", 9, ids({u"A"}));
    EXPECT_EQ(productIdsOf(groups_.group(0)), (std::vector<std::string>{"listed", "", "other"}));

    // Without a store every offer is blank.
    StoreModule::setCurrent(nullptr);
    add(u"listed", 10, ids({u"B"}));
    EXPECT_EQ(firstOf(groups_.group(1).products).value, 0);
}

TEST_F(OfferGroupsTest, BestPriceIsTheFirstLowestWithACurrency) {
    struct Case {
        const char* what;
        std::vector<std::vector<StorePrice>> products;  // prices per product, in order
        bool found;
        float price;
        const char16_t* text;
    };
    const os::String eur(u"EUR");
    const os::String none(u"XXX");
    const Case cases[] = {
        {"first of equal lowest",
         {{{5.0f, os::String(u"five"), eur}, {3.0f, os::String(u"three a"), eur}},
          {{3.0f, os::String(u"three b"), os::String(u"USD")}}},
         true,
         3.0f,
         u"three a"},
        {"no currency is skipped",
         {{{1.0f, os::String(u"one"), none}, {2.0f, os::String(u"two"), eur}},
          {{0.5f, os::String(u"half"), os::String(u"xXx")}}},
         true,
         2.0f,
         u"two"},
        {"only prices without currency", {{{1.0f, os::String(u"one"), none}}}, false, 0, nullptr},
        {"no prices", {std::vector<StorePrice>{}}, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OfferGroups groups;
        std::int32_t index = -1;
        for (std::size_t i = 0; i < c.products.size(); ++i) {
            std::u16string id = u"p" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            store_.list(id, true);
            os::Vector<StorePrice> offerPrices;
            for (const StorePrice& p : c.products[i]) offerPrices.pushBack(p);
            index = groups.add(os::String(id.c_str()), os::String(), 1, os::String(), os::String(),
                               os::String(), offerPrices, ids({u"A"}), os::String());
        }
        ASSERT_EQ(index, 0);
        float price = -1.0f;
        os::String text(u"untouched");
        os::String currency(u"untouched");
        ASSERT_EQ(groups.bestPrice(index, price, text, currency), c.found);
        if (c.found) {
            EXPECT_EQ(price, c.price);
            EXPECT_EQ(text, os::String(c.text));
            EXPECT_EQ(currency, eur);
        }
    }
}

TEST_F(OfferGroupsTest, BestPriceOfNoGroupIsFalse) {
    store_.list(u"p", true);
    add(u"p", 1, ids({u"A"}), prices({{2.0f, os::String(u"2"), os::String(u"EUR")}}));
    float price = 0;
    os::String text, currency;
    EXPECT_FALSE(groups_.bestPrice(-1, price, text, currency));
    EXPECT_TRUE(groups_.bestPrice(0, price, text, currency));
    EXPECT_EQ(price, 2.0f);
}

}  // namespace
}  // namespace update
