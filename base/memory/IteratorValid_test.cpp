/*
 * Checks that iteratorValid() answers false for an empty holder without reading through it, and
 * otherwise returns what the held iterator's isValid() says, for an owning smart pointer and a
 * plain pointer alike.
 */
#include "base/memory/IteratorValid.h"

#include <gtest/gtest.h>

#include <memory>

namespace os {
namespace {

struct Iterator {
    bool valid;
    bool isValid() const { return valid; }
};

TEST(IteratorValidTest, AnEmptyHolderIsInvalidAndAFullOneAsksItsIterator) {
    EXPECT_FALSE(iteratorValid(std::unique_ptr<Iterator>()));
    EXPECT_FALSE(iteratorValid(std::make_unique<Iterator>(Iterator{false})));
    EXPECT_TRUE(iteratorValid(std::make_unique<Iterator>(Iterator{true})));
    Iterator plain{true};
    EXPECT_TRUE(iteratorValid(&plain)) << "a plain pointer holds too";
    EXPECT_FALSE(iteratorValid(static_cast<Iterator*>(nullptr)));
}

}  // namespace
}  // namespace os
