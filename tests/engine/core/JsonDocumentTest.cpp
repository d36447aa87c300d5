/*
 * Feeds JsonDocument malformed, oversized and overly deep text and checks that Parse returns false
 * with a located message and a null root. Accepted text then checks the nesting limit from its
 * allowed side and the line lookup by JSON pointer.
 */
#include "engine/core/JsonDocument.h"

#include <gtest/gtest.h>

#include <string>

using namespace fs;

namespace {

// Depth 2 with "[" and "]" gives "[[]]". An object opener leaves the innermost key without a
// value, so that form only suits text meant to be refused.
std::string Nested(int depth, const char* open, const char* close)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

TEST(JsonDocument, HostileTextIsRefusedWithLineAndColumnNotAnException)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* expect;
    };
    // Lines and columns count from 1 and point at the start of the offending token: 1e309 begins
    // at the 11th character of its line, and the 129th bracket is the first one over the limit.
    const Case cases[] = {
        {"number beyond a double", "{\"a\": 1,\n \"speed\": 1e309}", "line 2, column 11: number overflow"},
        {"negative number beyond a double", "[\n\n  -1e400]", "line 3, column 3: number overflow"},
        {"syntax error", "{\"a\":\n  ,}", "line 2, column 3: syntax error"},
        {"arrays nested too deep", "\n" + Nested(100000, "[", "]"),
         "line 2, column 129: nested deeper than 128"},
        {"objects nested too deep", Nested(200, "{\"a\":", "}"), "nested deeper than 128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonDocument doc;
        std::string error;
        EXPECT_FALSE(doc.Parse(c.text, &error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        EXPECT_TRUE(doc.Root().is_null());
    }
}

TEST(JsonDocument, NestingUpToTheLimitIsReadAndBracketsInStringsAndCommentsDoNotCount)
{
    JsonDocument doc;
    std::string error;
    EXPECT_TRUE(doc.Parse(Nested(JsonDocument::kMaxDepth, "[", "]"), &error)) << error;
    // 500 of either bracket would exceed the limit if the depth count looked inside strings or
    // comments.
    std::string quoted = "{\"text\": \"" + std::string(500, '[') + "\" /* " + std::string(500, '{') + " */}";
    EXPECT_TRUE(doc.Parse(quoted, &error)) << error;
    EXPECT_TRUE(doc.Parse("{\"a\": \"\\\"[[[\", \"b\": [1]}", &error)) << error;
    EXPECT_EQ(doc.Root()["b"][0], 1);
}

TEST(JsonDocument, LinesOfValuesAreKnownAndLongKeysCannotBlowUpMemory)
{
    JsonDocument doc;
    std::string error;
    ASSERT_TRUE(doc.Parse("{\"objects\": [\n {\"name\": \"A\",\n  \"speed\": 2}]}", &error)) << error;
    EXPECT_EQ(doc.LineOf("/objects/0/speed"), 3);
    EXPECT_EQ(doc.LineOf("/objects/0/missing"), 2);

    // A 256 KB key above 20,000 values: each value's pointer would repeat the key (5 GB in all).
    std::string text = "{\"" + std::string(1 << 18, 'k') + "\": [\n";
    for (int i = 0; i < 20000; ++i)
        text += "0,";
    text += "0]}";
    ASSERT_TRUE(doc.Parse(text, &error)) << error;
    EXPECT_EQ(doc.LineOf("/" + std::string(1 << 18, 'k') + "/19999"), 1); // its array's line
}

} // namespace
