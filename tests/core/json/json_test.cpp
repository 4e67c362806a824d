#include "core/json/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Reads text from position 0 into a fresh value.
bool ReadAll(const std::string& text, json::Json& value, size_t* end = nullptr) {
    size_t pos = 0;
    const bool ok = json::Read(text, pos, value, 0);
    if (end) *end = pos;
    return ok;
}

std::string Nested(int arrays, const std::string& inner) {
    return std::string(static_cast<size_t>(arrays), '[') + inner + std::string(static_cast<size_t>(arrays), ']');
}

TEST(JsonRead, Containers) {
    json::Json v;
    size_t end = 0;
    ASSERT_TRUE(ReadAll(" \t\r\n{}", v, &end));
    EXPECT_EQ(v.kind, json::Object);
    EXPECT_TRUE(v.members.empty());
    EXPECT_EQ(end, 6u);

    json::Json w;
    ASSERT_TRUE(ReadAll("{\"a\":1} trailing junk", w, &end));
    EXPECT_EQ(w.kind, json::Object);
    EXPECT_EQ(end, 7u);

    json::Json a;
    ASSERT_TRUE(ReadAll("[ true , false,null ]", a));
    EXPECT_EQ(a.kind, json::Array);
    ASSERT_EQ(a.items.size(), 3u);
    EXPECT_EQ(a.items[0].kind, json::Bool);
    EXPECT_TRUE(a.items[0].boolean);
    EXPECT_EQ(a.items[1].kind, json::Bool);
    EXPECT_FALSE(a.items[1].boolean);
    EXPECT_EQ(a.items[2].kind, json::Null);

    json::Json o;
    ASSERT_TRUE(ReadAll("{ \"name\" : \"Ash\", \"list\": [1, [], {}], \"deep\": {\"x\": \"y\"} }", o));
    ASSERT_EQ(o.members.size(), 3u);
    EXPECT_EQ(o.members[0].first, "name");
    EXPECT_EQ(o.members[0].second.text, "Ash");
    EXPECT_EQ(o.members[1].second.kind, json::Array);
    ASSERT_EQ(o.members[1].second.items.size(), 3u);
    EXPECT_EQ(o.members[1].second.items[1].kind, json::Array);
    EXPECT_EQ(o.members[1].second.items[2].kind, json::Object);
    EXPECT_EQ(o.members[2].second.Text("x"), "y");
}

TEST(JsonRead, Failures) {
    const char* bad[] = {
        "",
        "   ",
        "[1,]",
        "[1 2]",
        "{\"a\" 1}",
        "{\"a\":1,}",
        "{a:1}",
        "{\"a\":}",
        "[-]",
        "[",
        "[1",
        "[1,",
        "{",
        "{\"a\"",
        "{\"a\":1",
        "\"open",
        "\"ends in backslash\\",
        "tru",
        "nul",
        "x",
        "]",
        "[+-1]",
        "[\x0b]",
        "{\"a\":1 \"b\":2}",
    };
    for (const char* text : bad) {
        json::Json v;
        EXPECT_FALSE(ReadAll(text, v)) << text;
    }
}

TEST(JsonRead, Literals) {
    json::Json v;
    size_t end = 0;
    ASSERT_TRUE(ReadAll("nullx", v, &end));
    EXPECT_EQ(v.kind, json::Null);
    EXPECT_EQ(end, 4u);
    json::Json t;
    ASSERT_TRUE(ReadAll("trueish", t, &end));
    EXPECT_EQ(t.kind, json::Bool);
    EXPECT_EQ(end, 4u);
}

TEST(JsonRead, NumbersAsTheRuntimeConversionReadsThem) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        double value;
        size_t end;
    };
    const Case cases[] = {
        {"0", 0, 1},
        {"-12.5e2", -1250, 7},
        {"1E+2", 100, 4},
        {"+1", 1, 2},
        {"0x10", 16, 4},
        {"0X1F", 31, 4},
        {"-0x10", -16, 5},
        {"0x1.8p1", 3, 7},
        {"0x.8", 0.5, 4},
        {"0x", 0, 1},
        {"0xg", 0, 1},
        {"0x.", 0, 1},
        {".5", 0.5, 2},
        {"5.", 5, 2},
        {"007", 7, 3},
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {"2e-1x", 0.2, 4},
        {"\v\f3", 3, 3},
        {"1e400", inf, 5},
        {"-1e400", -inf, 6},
        {"1e-400", 0, 6},
        {"0x1p99999", inf, 9},
        {"0x1p-99999", 0, 10},
        {"4.9e-324", 4.9406564584124654e-324, 8},
        {"inf", inf, 3},
        {"-Infinity", -inf, 9},
        {"123456789012345678901234567890", 1.2345678901234568e29, 30},
        {"0.1", 0.1, 3},
    };
    for (const Case& c : cases) {
        json::Json v;
        size_t end = 0;
        ASSERT_TRUE(ReadAll(c.text, v, &end)) << c.text;
        EXPECT_EQ(v.kind, json::Number) << c.text;
        EXPECT_EQ(v.number, c.value) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
    json::Json n;
    ASSERT_TRUE(ReadAll("NaN", n));
    EXPECT_TRUE(std::isnan(n.number));

    json::Json a;
    ASSERT_TRUE(ReadAll("[+1, 0x10, .5]", a));
    ASSERT_EQ(a.items.size(), 3u);
    EXPECT_EQ(a.items[0].number, 1);
    EXPECT_EQ(a.items[1].number, 16);
    EXPECT_EQ(a.items[2].number, 0.5);

    for (const char* text : {"-", "+", ".", "+.", "-x", "e5", "--1", "+-1", "-+1", "in"}) {
        json::Json v;
        EXPECT_FALSE(ReadAll(text, v)) << text;
        EXPECT_EQ(v.kind, json::Null) << text;  // a failed number leaves the kind alone
    }
    json::Json spaced;
    EXPECT_FALSE(ReadAll("[- 1]", spaced));
}

TEST(JsonRead, DepthBound) {
    json::Json ok;
    ASSERT_TRUE(ReadAll(Nested(24, "1"), ok));
    const json::Json* inner = &ok;
    for (int i = 0; i < 24; ++i) {
        ASSERT_EQ(inner->kind, json::Array);
        ASSERT_EQ(inner->items.size(), 1u);
        inner = &inner->items[0];
    }
    EXPECT_EQ(inner->kind, json::Number);

    json::Json deep;
    EXPECT_FALSE(ReadAll(Nested(25, "1"), deep));
    json::Json emptyAt24;
    EXPECT_TRUE(ReadAll(Nested(25, ""), emptyAt24));
    json::Json emptyAt25;
    EXPECT_FALSE(ReadAll(Nested(26, ""), emptyAt25));

    std::string objects;
    for (int i = 0; i < 25; ++i) objects += "{\"k\":";
    json::Json o;
    EXPECT_FALSE(ReadAll(objects + "1" + std::string(25, '}'), o));
    json::Json o24;
    EXPECT_TRUE(ReadAll(objects.substr(5) + "1" + std::string(24, '}'), o24));

    // A depth given by the caller counts too.
    size_t pos = 0;
    json::Json partial;
    EXPECT_FALSE(json::Read("[1]", pos, partial, 24));
    pos = 0;
    EXPECT_FALSE(json::Read("1", pos, partial, 25));

    // Very deep text fails without exhausting the stack.
    json::Json huge;
    EXPECT_FALSE(ReadAll(std::string(1000000, '['), huge));
}

TEST(JsonUnescape, Escapes) {
    struct Case {
        const char* text;
        std::string decoded;
    };
    const Case cases[] = {
        {R"("a\nb\tc\/d")", "a\nb\tc/d"},
        {R"("\r\"\\")", "\r\"\\"},
        {R"("x\by\fz")", "xyz"},
        {R"("\q")", "q"},
        {R"("\u00e9")", "\xC3\xA9"},
        {R"("\u20AC")", "\xE2\x82\xAC"},
        {R"("\u0041")", "A"},
        {R"("\u0000")", std::string(1, '\0')},
        {R"("\u007f\u0080\u07ff\u0800\uffff")", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {R"("\ud83d\ude00")", "\xED\xA0\xBD\xED\xB8\x80"},  // halves are not combined
        {"\"raw\x01\ttab\xC3\xA9\"", "raw\x01\ttab\xC3\xA9"},
        {R"("")", ""},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        size_t pos = 0;
        std::string out = "pre:";
        ASSERT_TRUE(json::Unescape(text, pos, out)) << text;
        EXPECT_EQ(out, "pre:" + c.decoded) << text;
        EXPECT_EQ(pos, text.size()) << text;
    }
}

TEST(JsonUnescape, Failures) {
    const char* bad[] = {
        "x\"",            // not on a quote
        "\"abc",          // no closing quote
        "\"abc\\",        // backslash last
        "\"\\u004",       // three characters left before the end
        "\"\\u004\"",     // a quote among the four
        "\"\\u00g1\"",
        "\"\\u-001\"",
        "\"\\u+041\"",
        "\"\\u 041\"",
        "\"\\u0x41\"",
        "\"\\u\"",
    };
    for (const char* text : bad) {
        size_t pos = 0;
        std::string out;
        EXPECT_FALSE(json::Unescape(text, pos, out)) << text;
    }
    size_t pos = 5;
    std::string out;
    EXPECT_FALSE(json::Unescape("\"abc\"", pos, out));  // position past the end
}

TEST(JsonText, FirstMemberDecides) {
    json::Json v;
    ASSERT_TRUE(ReadAll(R"({"a":"one","a":"two","n":5,"n":"five","s":"x"})", v));
    EXPECT_EQ(v.members.size(), 5u);
    EXPECT_EQ(v.Text("a"), "one");
    EXPECT_EQ(v.Text("n"), "");
    EXPECT_EQ(v.Text("missing"), "");
    EXPECT_EQ(v.Text("S"), "");
    EXPECT_EQ(v.Text("s"), "x");
}

TEST(JsonQuote, EscapesAndCleansUtf8) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"say \"hi\"\r\n\tnow\\", "\"say \\\"hi\\\"\\n now\\\\\""},
        {std::string("a\0b\x01\x1F\x7F", 6), "\"ab\x7F\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"cut\xC3", "\"cut?\""},
        {"\xE2\x82", "\"??\""},
        {"\x80x", "\"?x\""},
        {"\xC3(", "\"?(\""},
        {"\xF8\xFF", "\"??\""},
        {"\xF0\x9F\x98(", "\"?\?\?(\""},
        {"/", "\"/\""},
    };
    for (const Case& c : cases) EXPECT_EQ(json::Quote(c.text), c.quoted) << c.text;

    // What Quote writes reads back as the cleaned text.
    const std::string text = "line\nquote\" back\\slash \xC3\xA9";
    std::string back;
    size_t pos = 0;
    ASSERT_TRUE(json::Unescape(json::Quote(text), pos, back));
    EXPECT_EQ(back, text);
}

}  // namespace
