// The compact set of texts a write notes its ids and references in, against a plain set on
// random texts.
#include "zephrane/xml/note_set.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace zephrane {
namespace {

// Random short texts from a small alphabet (so that many repeat), some empty, some long
// enough to span many slots' worth of bytes.
std::string randomText(std::mt19937& random) {
    std::uniform_int_distribution<int> kind(0, 19);
    const int chosen = kind(random);
    std::size_t length = 0;
    if (chosen == 0) {
        length = 0;
    } else if (chosen == 1) {
        length = std::uniform_int_distribution<std::size_t>(100, 400)(random);
    } else {
        length = std::uniform_int_distribution<std::size_t>(1, 4)(random);
    }
    std::string text;
    std::uniform_int_distribution<int> letter(0, 3);
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + letter(random));
    return text;
}

TEST(NoteSet, AgreesWithAPlainSet) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        NoteSet set;
        std::unordered_set<std::string> reference;
        std::vector<std::string> order;  // first insertions, in order
        const int count = std::uniform_int_distribution<int>(0, 3000)(random);
        for (int i = 0; i < count; ++i) {
            const std::string text = randomText(random);
            const bool added = reference.insert(text).second;
            ASSERT_EQ(set.insert(text), added) << "seed " << seed << ", text \"" << text << '"';
            if (added) order.push_back(text);
            const std::string probe = randomText(random);
            ASSERT_EQ(set.contains(probe), reference.contains(probe)) << "seed " << seed;
        }
        EXPECT_EQ(set.size(), reference.size());
        EXPECT_EQ(set.empty(), reference.empty());
        const std::vector<std::string> listed(set.begin(), set.end());
        EXPECT_EQ(listed, order) << "seed " << seed;
    }
}

TEST(NoteSet, TextsWithAnyBytes) {
    NoteSet set;
    const std::string withNul("a\0b", 3);
    EXPECT_FALSE(set.contains(""));
    EXPECT_TRUE(set.insert(withNul));
    EXPECT_TRUE(set.insert("a"));
    EXPECT_TRUE(set.insert(""));
    EXPECT_FALSE(set.insert(std::string("a\0b", 3)));
    EXPECT_TRUE(set.contains(withNul));
    EXPECT_FALSE(set.contains("ab"));
    EXPECT_EQ(set.size(), 3U);
}

}  // namespace
}  // namespace zephrane
