/*
 * Checks the text set through its public view: additions, lookups, walking and reset on a few
 * names, then the shape of the tree after each addition in four insertion orders. The shape check
 * recomputes heights recursively from the root and compares them with the stored balances, so a
 * wrong rotation shows up at the text that caused it. The last test covers the linear search over
 * a plain vector.
 */
#include "map/atlas/TextSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace map {
namespace {

os::String setText(const std::string& s) {
    // Widens char by char, which suits the plain ASCII texts used here.
    std::u16string u(s.begin(), s.end());
    return os::String(u.c_str(), static_cast<std::uint32_t>(u.size()));
}

// The subtree's height, or -1 after a broken rule has been reported.
int checkedHeight(const TextSet& set, std::int32_t i, const os::String* low, const os::String* high,
                  std::string& fault) {
    // An empty subtree has height 0. The bounds are the nearest ancestors on either side, null
    // where there is none, and both are exclusive, so an equal text in a subtree also counts as
    // out of order.
    if (i == -1) return 0;
    const TextSet::Item& item = set.item(static_cast<std::uint32_t>(i));
    if ((low && !low->less(item.text)) || (high && !item.text.less(*high))) fault = "out of order";
    const int l = checkedHeight(set, item.left, low, &item.text, fault);
    const int r = checkedHeight(set, item.right, &item.text, high, fault);
    // Recording a fault does not stop the walk; a later one replaces the message.
    if (r - l != item.balance) fault = "balance does not match the heights";
    if (r - l > 1 || l - r > 1) fault = "unbalanced";
    return std::max(l, r) + 1;
}

::testing::AssertionResult isBalanced(const TextSet& set) {
    std::string fault;
    const int height = set.count() ? checkedHeight(set, set.root(), nullptr, nullptr, fault) : 0;
    if (!fault.empty()) return ::testing::AssertionFailure() << fault;
    // Counts the binary digits of the item count: 1000 items give 10, which allows a height of 1 +
    // 10 * 3 / 2 = 16.
    int reachable = 0;
    for (std::uint32_t n = set.count(); n; n >>= 1) ++reachable;
    // An AVL tree of n items is at most about 1.44 log2(n) high.
    if (height > 1 + reachable * 3 / 2) return ::testing::AssertionFailure() << "height " << height;
    return ::testing::AssertionSuccess();
}

TEST(TextSet, AddsOnceAndWalksInTheOrderOfAddition) {
    TextSet set;
    set.add(setText("Main"), 1);
    set.add(setText("Berlin"), 2);
    set.add(setText("main"), 3);
    set.add(setText("Main"), 9);  // present: only the value changes
    EXPECT_EQ(set.count(), 3u);
    ASSERT_NE(set.find(setText("Main")), nullptr);
    EXPECT_EQ(set.find(setText("Main"))->value, 9);
    EXPECT_EQ(set.find(setText("MAIN")), nullptr);

    std::vector<std::string> walked;
    for (const TextSet::Item* item = set.next(); item; item = set.next())
        walked.push_back(std::string(item->text.c_str(), item->text.c_str() + item->text.length()));
    EXPECT_EQ(walked, (std::vector<std::string>{"Main", "Berlin", "main"}));
    // The walk stays at its end when asked again.
    EXPECT_EQ(set.next(), nullptr);
    set.add(setText("Zoo"), 4);  // an addition restarts the walk
    ASSERT_NE(set.next(), nullptr);

    set.reset();
    EXPECT_EQ(set.count(), 0u);
    EXPECT_EQ(set.next(), nullptr);
    EXPECT_EQ(set.find(setText("Main")), nullptr);
    // Adding after a reset has to start a new tree at index 0.
    set.add(setText("again"), 5);
    EXPECT_EQ(set.find(setText("again"))->value, 5);
}

TEST(TextSet, StaysBalancedForSortedReversedAndShuffledTexts) {
    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%04d", i);
        keys.push_back(buffer);
    }
    std::vector<std::string> reversed(keys.rbegin(), keys.rend());
    std::vector<std::string> shuffled = keys;
    // The fixed seed makes the generator's sequence the same in every run.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(49));
    // Orders that need the single rotations on both sides and the double ones.
    std::vector<std::string> zigzag = {"m", "c", "f", "x", "q", "t", "a", "b"};
    for (const std::vector<std::string>* order : {&keys, &reversed, &shuffled, &zigzag}) {
        TextSet set(1024);
        for (std::size_t i = 0; i < order->size(); ++i) {
            // Only the low byte of the position is stored, so item 300 carries 44; the comparison
            // below narrows in the same way.
            set.add(setText((*order)[i]), static_cast<std::uint8_t>(i));
            ASSERT_TRUE(isBalanced(set)) << "after " << (*order)[i];
        }
        EXPECT_EQ(set.count(), order->size());
        for (std::size_t i = 0; i < order->size(); ++i) {
            const TextSet::Item* item = set.find(setText((*order)[i]));
            ASSERT_NE(item, nullptr) << (*order)[i];
            EXPECT_EQ(item->value, static_cast<std::uint8_t>(i));
        }
    }
}

TEST(TextSet, FindTextGivesTheFirstEqualIndex) {
    const std::vector<os::String> texts = {setText("a"), setText("b"), setText("a")};
    std::uint32_t index = 99;
    EXPECT_TRUE(findText(texts, setText("a"), index));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(findText(texts, setText("b"), index));
    EXPECT_EQ(index, 1u);
    // Set back to 99 so that a failed search can be seen to leave it alone.
    index = 99;
    EXPECT_FALSE(findText(texts, setText("A"), index));
    EXPECT_EQ(index, 99u);
    EXPECT_FALSE(findText({}, setText("a"), index));
}

}  // namespace
}  // namespace map
