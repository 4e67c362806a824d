/*
 * Checks ReadTextSet on parsed JSON. Every case starts the set at {"old"}. The expected answers
 * show that the set is replaced only when the named member is an array, and then it keeps that
 * array's distinct string items and drops items of every other type.
 */
#include "learned/text_set.h"

#include <gtest/gtest.h>

namespace {

json::Json Parse(const std::string& text) {
    json::Json value;
    size_t pos = 0;
    // EXPECT_TRUE does not stop the test, so a parse failure is reported with its text and the
    // case still runs on the default value.
    EXPECT_TRUE(json::Read(text, pos, value, 0)) << text;
    return value;
}

TEST(TextSetTest, AnswersAndSets) {
    struct Case {
        const char* json;
        const char* name;
        bool answer;
        std::set<std::string> set;  // starting from {"old"}
    };
    // The duplicate-key cases show that the first member with the name decides: a leading 1 gives
    // false even when an array follows. Names match exactly, so "Keys" and "keys2" miss.
    const Case cases[] = {
        {R"({"a":1})", "keys", false, {"old"}},
        {R"({"keys":"x"})", "keys", false, {"old"}},
        {R"({"keys":3})", "keys", false, {"old"}},
        {R"({"keys":null})", "keys", false, {"old"}},
        {R"({"keys":{"a":"b"}})", "keys", false, {"old"}},
        {R"({"keys":[]})", "keys", true, {}},
        {R"({"keys":["a","b","a"]})", "keys", true, {"a", "b"}},
        {R"({"keys":["a",1,null,["c"],{"d":"e"},true]})", "keys", true, {"a"}},
        {R"({"keys":1,"keys":["a"]})", "keys", false, {"old"}},
        {R"({"keys":["a"],"keys":["b"]})", "keys", true, {"a"}},
        {R"({"Keys":["a"],"keys2":["b"]})", "keys", false, {"old"}},
        {R"(["keys"])", "keys", false, {"old"}},
        {R"("keys")", "keys", false, {"old"}},
        {R"({"x":["a"],"":["e"]})", "", true, {"e"}},
    };
    for (const Case& c : cases) {
        std::set<std::string> set = {"old"};
        EXPECT_EQ(ashen::learned::ReadTextSet(Parse(c.json), c.name, set), c.answer) << c.json;
        EXPECT_EQ(set, c.set) << c.json;
    }
}

}  // namespace
