// Cutting a reply's listings in its text, before it is parsed.

#include "workspaceadmin/listingcut.h"

#include <gtest/gtest.h>

using namespace quendel;

TEST(ListingCutTest, ListsInsideTheRootObjectKeepTheirFirstElementsAndTheRestOfTheTextStays)
{
    struct Case {
        const char *text;
        std::size_t listed;
        const char *kept;
    };
    const Case cases[] = {
        {R"({"a":[1,2,3],"b":"x"})", 2, R"({"a":[1,2],"b":"x"})"},
        {R"({ "a" : [ 1 , 2 , 3 ] })", 2, R"({ "a" : [ 1 , 2 ] })"},
        // Brackets, commas and escaped quotes inside strings are text.
        {R"({"a":["x,]","y\"],[",3],"b":"]"})", 1, R"({"a":["x,]"],"b":"]"})"},
        {R"({"a":["x,]","y\"],[",3]})", 2, R"({"a":["x,]","y\"],["]})"},
        {R"({"a":["x\\",",]",3]})", 1, R"({"a":["x\\"]})"},
        // Elements holding containers count once; nested lists and lists in nested objects stay whole.
        {R"({"a":[{"b":[1,2,3]},{"c":1}]})", 1, R"({"a":[{"b":[1,2,3]}]})"},
        {R"({"a":[1,2,3],"n":{"x":[1,2,3]},"b":[[4],[5],6]})", 1, R"({"a":[1],"n":{"x":[1,2,3]},"b":[[4]]})"},
        {R"({"a":[true,null,false]})", 2, R"({"a":[true,null]})"},
        // Unchanged: short or empty lists, a list at the root, nothing to keep.
        {R"({"a":[1,2]})", 2, R"({"a":[1,2]})"},
        {R"({"a":[]})", 1, R"({"a":[]})"},
        {R"([1,2,3])", 1, R"([1,2,3])"},
        {R"("text")", 1, R"("text")"},
        // Not JSON: left for the parser to refuse.
        {R"({"a":[1,2,3)", 1, R"({"a":[1,2,3)"},
        {R"(]{"a":[1,2,3]})", 1, R"(]{"a":[1,2,3]})"},
    };
    for (const Case &test : cases)
        EXPECT_EQ(cutListings(QByteArray(test.text), test.listed), QByteArray(test.kept)) << test.text;
}
