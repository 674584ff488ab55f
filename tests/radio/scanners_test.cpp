// The text scanners, the OPML cutter, the entity decoding and the playlist
// URL rule, each over a table of small texts.
#include <gtest/gtest.h>

#include "radio/radio.h"

namespace {

// A scanner input, the key to look for, and the expected text.
struct TextCase {
    const wchar_t* text;
    const wchar_t* key;
    std::wstring expected;
};

TEST(RadioScanners, GetJsonString) {
    // The cases show the rules: the value must follow the quoted key directly, without blanks. The
    // whole key is matched, so "url" skips "url_resolved". The first match anywhere wins, even
    // inside a nested object. A value that is not a string gives empty, an unclosed string gives
    // the rest of the text, and escapes are decoded.
    const TextCase cases[] = {
        {LR"({"name":"a \"b\" c","x":1})", L"name", L"a \"b\" c"},
        {LR"({"name":"","x":"y"})", L"name", L""},
        {LR"({"name": "spaced"})", L"name", L""},
        {LR"({"url_resolved":"R","url":"U"})", L"url", L"U"},
        {LR"({"genre":{"name":"Jazz"},"name":"Station"})", L"name", L"Jazz"},
        {LR"({"bitrate":128})", L"bitrate", L""},
        {LR"({"name":"cut off)", L"name", L"cut off"},
        {LR"({"a":"x\\","b":"y"})", L"a", L"x\\"},  // an escaped backslash does not escape the quote
        {LR"({"a":"Caf\u00e9 \/ Pop"})", L"a", L"Caf\u00e9 / Pop"},
        {LR"({"url":"https:\/\/host\/live"})", L"url", L"https://host/live"},
        {LR"({"other":"v"})", L"name", L""},
        {L"", L"name", L""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(GetJsonString(c.text, c.key), c.expected) << c.text;
}

// The one decoder of JSON strings, which the YouTube reader shares.
TEST(RadioScanners, DecodeJsonEscapes) {
    const struct {
        const wchar_t* raw;
        std::wstring decoded;
    } cases[] = {
        {LR"(\" \\ \/)", L"\" \\ /"},
        {LR"(a\bb\fc\nd\re\tf)", L"a b c d e f"},
        {LR"(Caf\u00e9 \u041C\u0438\u0440)", L"Caf\u00e9 \u041c\u0438\u0440"},
        {LR"(\ud83c\udfb5!)", L"\U0001F3B5!"},
        {LR"(lone \ud83c end)", L"lone \uFFFD end"},
        {LR"(low \udfb5 first)", L"low \uFFFD first"},
        {LR"(\udfb5\ud83c)", L"\uFFFD\uFFFD"},  // reversed
        {LR"(\ud83c\u0041)", L"\uFFFDA"},       // a high one before a plain character
        {LR"(zero\u0000one\u001f)", L"zero one "},
        {LR"(cut \u00)", LR"(cut \u00)"},
        {LR"(cut \u12g4)", LR"(cut \u12g4)"},
        {LR"(ends \)", LR"(ends \)"},
        {LR"(\x \a)", LR"(\x \a)"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeJsonEscapes(c.raw), c.decoded) << c.raw;
}

TEST(RadioScanners, GetJsonInt) {
    // Blanks after the colon are skipped, and a fraction is cut at the dot. A quoted number, a
    // boolean, no digits, or anything outside the int32 range gives 0; both int32 limits are read
    // exactly.
    struct Case {
        const wchar_t* text;
        int32_t expected;
    } cases[] = {
        {LR"({"bitrate": 128})", 128},
        {LR"({"bitrate":"128"})", 0},
        {LR"({"codec":"MP3"})", 0},
        {LR"({"bitrate":128.5})", 128},
        {LR"({"bitrate":-64})", -64},
        {LR"({"bitrate":true})", 0},
        {L"{\"bitrate\":\n\t 96}", 96},
        {LR"({"bitrate":})", 0},
        {LR"({"bitrate":2147483647})", 2147483647},
        {LR"({"bitrate":-2147483648})", INT32_MIN},
        {LR"({"bitrate":2147483648})", 0},
        {LR"({"bitrate":99999999999999999999999})", 0},
        {LR"({"bitrate":)", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GetJsonInt(c.text, L"bitrate"), c.expected) << c.text;
}

TEST(RadioScanners, GetJsonValue) {
    // A string is unquoted and decoded. Any other value runs from the first non-blank character to
    // the next comma, "}" or "]", with trailing blanks kept. So "123\n}" gives "123\n", and an
    // object value is cut at its first comma.
    const TextCase cases[] = {
        {LR"({"id":123,"name":"x"})", L"id", L"123"},
        {LR"({"id":"s-1","name":"x"})", L"id", L"s-1"},
        {L"{\"id\":123\n}", L"id", L"123\n"},
        {L"{\"id\": \t42]", L"id", L"42"},
        {LR"({"id":{"a":1,"b":2}})", L"id", LR"({"a":1)"},
        {LR"({"id":   )", L"id", L""},
        {LR"({"id":"open)", L"id", L"open"},
        {LR"({"id":"a\/b"})", L"id", L"a/b"},
        {LR"({"name":"x"})", L"id", L""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(GetJsonValue(c.text, c.key), c.expected) << c.text;
}

TEST(RadioScanners, GetXmlAttribute) {
    // The first occurrence of key=" anywhere matches, so text also matches inside subtext when
    // subtext comes first. Only double quotes directly after "=" count, an unclosed value gives
    // empty, and entities are left as they are.
    const TextCase cases[] = {
        {LR"(<outline subtext="Sub" text="Main"/>)", L"text", L"Sub"},
        {LR"(<outline text="Main" subtext="Sub"/>)", L"text", L"Main"},
        {LR"(<outline text="Main" subtext="Sub"/>)", L"subtext", L"Sub"},
        {LR"(<outline text="never closed/>)", L"text", L""},
        {LR"(<outline text=)", L"text", L""},
        {LR"(<outline text="")", L"text", L""},
        {LR"(<outline text = "spaced"/>)", L"text", L""},
        {LR"(<outline text='single'/>)", L"text", L""},
        {LR"(<outline URL="http://h/a?x=1&amp;y=2"/>)", L"URL", L"http://h/a?x=1&amp;y=2"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(GetXmlAttribute(c.text, c.key), c.expected) << c.text;
}

TEST(RadioScanners, ObjectWalkAndArrayCut) {
    // Braces inside strings, including after escaped quotes, are ignored, and an unfinished object
    // is dropped.
    EXPECT_EQ(JsonObjects(LR"([{"a":{"b":1}},{"c":"a } in a string"}])"),
              (std::vector<std::wstring>{LR"({"a":{"b":1}})", LR"({"c":"a } in a string"})"}));
    EXPECT_EQ(JsonObjects(LR"([{"a":1},{"b":"cut)"), std::vector<std::wstring>{LR"({"a":1})"});
    EXPECT_EQ(JsonObjects(LR"({"q":"\"}"})"), std::vector<std::wstring>{LR"({"q":"\"}"})"});
    EXPECT_TRUE(JsonObjects(L"no objects ]}").empty());

    // The array runs from the bracket at the given offset to its matching close, ignoring brackets
    // in strings. An unclosed array gives the rest of the text, and an offset past the end gives
    // empty.
    EXPECT_EQ(CutJsonArray(LR"(x[1,[2],"]",3]y)", 1), LR"([1,[2],"]",3])");
    EXPECT_EQ(CutJsonArray(L"[1,[2", 0), L"[1,[2");
    EXPECT_EQ(CutJsonArray(L"[", 0), L"[");
    EXPECT_EQ(CutJsonArray(L"[]", 5), L"");
}

TEST(RadioScanners, OpmlOutlinesAreCutAtTheFirstEnd) {
    // A parent is read with its first child; the second child comes alone.
    EXPECT_EQ(OpmlOutlines(LR"(<body><outline text="P"><outline text="C1"/><outline text="C2"/></outline></body>)"),
              (std::vector<std::wstring>{LR"(<outline text="P"><outline text="C1"/>)", LR"(<outline text="C2"/>)"}));
    // Each outline runs from "<outline" to its first "/>" or "</", whichever comes first.
    EXPECT_EQ(OpmlOutlines(LR"(<outline a="1"></outline><outline b="2"></outline>)"),
              (std::vector<std::wstring>{LR"(<outline a="1"></)", LR"(<outline b="2"></)"}));
    EXPECT_TRUE(OpmlOutlines(LR"(<outline text="never ended">)").empty());
    EXPECT_TRUE(OpmlOutlines(L"<opml/>").empty());
}

// Only &amp;, &quot; and &apos; are decoded. &amp; is decoded repeatedly, so any depth of doubled
// escaping collapses to "&". &lt;, &gt; and numeric references are left as written.
TEST(RadioScanners, EntityDecoding) {
    const struct {
        std::wstring text, expected;
    } cases[] = {
        {L"Rock &amp; Roll", L"Rock & Roll"},
        {L"&amp;amp;", L"&"},
        {L"&amp;amp;amp;amp;", L"&"},
        {L"&amp;quot;", L"\""},
        {L"&amp;apos;s", L"'s"},
        {L"Bob&apos;s &quot;FM&quot;", L"Bob's \"FM\""},
        {L"&lt;&#38;&gt;", L"&lt;&#38;&gt;"},
        {L"&am&amp;p;", L"&am&p;"},
        {L"no entities", L"no entities"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeOpmlEntities(c.text), c.expected) << testing::PrintToString(c.text);
}

TEST(RadioScanners, IsPlaylistUrl) {
    // The path must end in .pls, .m3u or .m3u8, in any case, with at least one character before
    // the dot. A query after the path is ignored, and an extension inside the query does not
    // count.
    const struct {
        const wchar_t* url;
        bool expected;
    } cases[] = {
        {L"http://h/a.PLS", true},
        {L"http://h/list.m3u8?x=1", true},
        {L"http://h/a.m3u?token=abc", true},
        {L"http://h/a.pls.mp3", false},
        {L"http://h/stream", false},
        {L"http://h/a.m3u8x", false},
        {L".pls", false},
        {L"a.pls", true},
        {L".m3u8", false},
        {L"a.m3u8", true},
        {L"http://h/a?b.pls", false},
        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlaylistUrl(c.url), c.expected) << c.url;
}

}  // namespace
