#include "resettool/answer.h"

#include <gtest/gtest.h>

namespace topwipe {
namespace {

TEST(FirstItem, TakesTheOneItemOfALine) {
    struct Case {
        const char* line;
        const char* item;
    };
    const Case cases[] = {
        {"J", "J"},
        {" j ", "j"},
        {"\t j", "j"},
        {"Ja", "Ja"},
        {"", ""},
        {"   ", ""},
        {"j\t", "j\t"},  // only spaces are trimmed at the end
        {"\"j\"", "j"},
        {"\" j \"", " j "},
        {"  \"N\"  ", "N"},
        {"\"J,N\"", "J,N"},
        {"\"open", "open"},  // a quote left open runs to the end of the line
        {"a \"b\"", "a \"b\""},
    };
    for (const Case& c : cases) {
        const auto item = firstItem(c.line);
        ASSERT_TRUE(item.has_value()) << c.line;
        EXPECT_EQ(*item, c.item) << c.line;
    }
}

TEST(FirstItem, MoreThanOneItemMustBeRedone) {
    for (const char* line : {"J,N", "J,", ",", " ,j", "\"J\"N", "\"J\" x", "\"J\",N"}) {
        EXPECT_FALSE(firstItem(line).has_value()) << line;
    }
}

}  // namespace
}  // namespace topwipe
