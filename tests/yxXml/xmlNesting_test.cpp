// The nesting scan against the parser itself: whatever the scan lets through, the parser never
// nests deeper than the limit.
#include "yxXml/yxfXmlNesting.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

using yx::cmn::yxfXmlNestingWithin;

namespace {

// Deepest element nesting of the tree the parser builds; elements it began before an error
// stay in the tree, so this is how deep its recursion went.
size_t ParsedDepth(const std::string& text)
{
    std::string padded = text;
    padded.append(4, '\0'); // the parser may step past a trailing lead byte
    TiXmlDocument doc;
    doc.Parse(padded.c_str());
    size_t deepest = 0;
    std::vector<std::pair<const TiXmlNode*, size_t>> pending = {{&doc, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        const size_t here = depth + (node->ToElement() != nullptr ? 1 : 0);
        deepest = std::max(deepest, here);
        for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
            pending.emplace_back(child, here);
        }
    }
    return deepest;
}

std::string Nested(size_t levels)
{
    std::string text;
    for (size_t i = 0; i < levels; ++i) {
        text += "<e>";
    }
    for (size_t i = 0; i < levels; ++i) {
        text += "</e>";
    }
    return text;
}

TEST(XmlNesting, WellFormedDocumentsPassAtTheirDepthAndNotBelow)
{
    const struct {
        const char* what;
        std::string text;
        size_t depth;
    } cases[] = {
        {"information file",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<policy><version>1</version><files_info>"
         "<directory_info name=\"k\" path=\"a/b\"><file_info name=\"x\" hash=\"00\"/>"
         "</directory_info></files_info></policy>\n",
         4},
        {"byte-order mark", "\xEF\xBB\xBF<a><b/></a>", 2},
        {"markup inside a quoted value", "<a x=\"&lt;b&gt; </a> <c>\" y='\"'><b/></a>", 2},
        {"markup inside a comment", "<a><!-- <b><c><d> --></a>", 1},
        {"markup inside CDATA", "<a><![CDATA[<b><c></b>]]><d/></a>", 2},
        {"a reference that covers markup", "<a>&#x<b><c><d>x;</a>", 1},
        {"a decimal reference that covers markup", "<a>&#<b><c>#;</a>", 1},
        {"unknown and declaration tags", "<!DOCTYPE a><?xml version='1'?><a><?pi x?><!x><b/></a>", 2},
        {"UTF-8 names and text", "<\xC3\xA9l\xC3\xA9ment>caf\xC3\xA9<b/></\xC3\xA9l\xC3\xA9ment>", 2},
        {"siblings do not add up", "<a><b></b><b></b><b><c/></b></a>", 3},
        {"trailing text ends the document", "<a/>trailing <b><c><d>", 1},
        {"nested 64", Nested(64), 64},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParsedDepth(c.text), c.depth) << c.what; // the parser agrees on the depth
        EXPECT_TRUE(yxfXmlNestingWithin(c.text, c.depth)) << c.what;
        EXPECT_FALSE(yxfXmlNestingWithin(c.text, c.depth - 1)) << c.what;
    }
}

TEST(XmlNesting, TextWhereTheParserCouldBeMisreadIsRefused)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"lead byte before a quote", "<a x=\"\xC3\"><b/></a>"},
        {"lead byte before '<'", "<a>\xE2\x82<b/></a>"},
        {"mark-like bytes inside", "<?xml \xEF\xBB\xBFversion=\"><a><a>\"?><a/>"},
        {"an element left open", "<a><b></b>"},
        {"a broken start tag", "<a x></a>"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(yxfXmlNestingWithin(c.text, 64)) << c.what;
    }
    // Plain text is passed over several bytes at a time: a byte that matters is still found at
    // every offset, the text's last few bytes included.
    for (size_t pad = 0; pad < 24; ++pad) {
        const std::string ascii(pad, 'y');
        EXPECT_FALSE(yxfXmlNestingWithin("<a x=\"" + ascii + "\xC3\"><b/></a>", 64)) << pad;
        EXPECT_FALSE(yxfXmlNestingWithin("<a/><!--" + ascii + "\xEF\xBF\xBE", 64)) << pad;
        EXPECT_TRUE(yxfXmlNestingWithin("<a x=\"" + ascii + "\xC3\xA9\"><b/></a>", 64)) << pad;
    }
}

TEST(XmlNesting, DeepTextIsRefusedWithoutParsing)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "<e>";
    }
    EXPECT_FALSE(yxfXmlNestingWithin(deep, 64));
    EXPECT_FALSE(yxfXmlNestingWithin(deep + std::string(1, '\0') + "", 64));
    // Only what comes before a zero byte is parsed.
    EXPECT_TRUE(yxfXmlNestingWithin("<a/>" + std::string(1, '\0') + deep, 1));
}

// Random texts built from the pieces the parser treats specially: wherever the scan accepts a
// limit, the parser's tree is no deeper.
TEST(XmlNesting, NeverBelowTheParsersDepthOnRandomText)
{
    const std::vector<std::string> pieces = {
        "<a",         "<b ",      ">",    "</a>",   "</b>",      "/>",  "\"",    "'",
        "=",          " x",       "<!--", "-->",    "<![CDATA[", "]]>", "<?xml", " version=",
        " encoding=", "?>",       "<!",   "&#x",    "&#",        ";",   "x",     "#",
        "1",          "\xC3\xA9", "\xC3", "<",      "a",         " ",   "\n",    "\xEF\xBB\xBF",
        "<_",         "</",       "<a>",  "<b>",    "<a>",       "<b>", "&amp;", "-",
        "]",          "x;",       "#;",   "<a>&#x", "<a>&#"};
    std::mt19937 random(20261213);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 32);
    int accepted = 0;
    for (int round = 0; round < 100000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n) {
            text += pieces[pick(random)];
        }
        const size_t depth = ParsedDepth(text);
        if (depth > 0) {
            ASSERT_FALSE(yxfXmlNestingWithin(text, depth - 1)) << text;
        }
        accepted += yxfXmlNestingWithin(text, 64) ? 1 : 0;
    }
    // The scan is not simply refusing everything.
    EXPECT_GT(accepted, 1000);
}

} // namespace
