/*
 * Checks that embedded resource data is found by type name and number together, that a miss gives
 * an empty optional, and that repeated lookups share the same bytes.
 */
#include "winui/Resources.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(Resources, FindsStringTablesByTypeAndId) {
    for (unsigned id : {310u, 311u}) {
        auto data = winui::FindResourceData("LANG", id);
        ASSERT_TRUE(data.has_value()) << id;
        ASSERT_GT(data->size, 3u);
        // Both tables begin with a UTF-8 byte-order mark.
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(data->bytes), 3), "\xEF\xBB\xBF");
    }
}

TEST(Resources, UnknownTypeOrIdIsAbsent) {
    EXPECT_FALSE(winui::FindResourceData("LANG", 312).has_value());
    // 311 exists under LANG, so this miss shows that the type is part of the key.
    EXPECT_FALSE(winui::FindResourceData("BITMAP", 311).has_value());
}

TEST(Resources, RepeatedLookupReturnsTheSameBytes) {
    auto first = winui::FindResourceData("LANG", 311);
    auto second = winui::FindResourceData("LANG", 311);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->bytes, second->bytes);
    EXPECT_EQ(first->size, second->size);
}
