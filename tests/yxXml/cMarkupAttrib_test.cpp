// Attributes, names and text of the current element.
#include "yxXml/yxcMarkup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using yx::cmn::yxcMarkup;
using yx::cmn::yxString;

namespace {

// Tests reading and writing attributes, element names and node values through the yxcMarkup
// cursor. Load parses text and moves the cursor onto the root element r, and Print renders the
// whole tree through XmlGetString. The value getters leave their output unchanged when they fail,
// and every call fails when the cursor is not on an element. Attribute setters and removal set the
// modified flag, but SetNodeValue and SetNodeCDATA do not.
class MarkupAttrib : public ::testing::Test {
protected:
    void Load(const char* text)
    {
        // An ASSERT in a helper returns only from the helper, so the test goes on after a failed
        // load.
        ASSERT_TRUE(m.XmlLoadMemory(text));
        ASSERT_TRUE(m.FindFirstNode("r"));
    }
    std::string Print()
    {
        yxString out;
        m.XmlGetString(out);
        return out;
    }
    yxcMarkup m;
};

TEST_F(MarkupAttrib, IntegerAndDoubleFollowScanf)
{
    // Each attribute tries one case of a scanf-style parse: trailing letters after a number,
    // leading spaces, letters only, an empty value and an exponent.
    Load("<r i=\"42\" n=\"-7xyz\" w=\"abc\" d=\"2.5e3\" s=\"  12\" e=\"\"/>");
    struct Case {
        const char* attr;
        bool ok;
        int intValue;       // expected integer (99 = left alone)
        double doubleValue; // expected double (-1 = left alone)
    };
    // For d="2.5e3" the integer parse stops at the '.' and gives 2, while the double parse reads
    // it all as 2500.
    const Case cases[] = {
        {"i", true, 42, 42.0}, {"n", true, -7, -7.0}, {"w", true, 99, -1.0},        {"d", true, 2, 2500.0},
        {"s", true, 12, 12.0}, {"e", true, 99, -1.0}, {"missing", false, 99, -1.0},
    };
    for (const Case& c : cases) {
        int i = 99;
        double d = -1.0;
        // True whenever the attribute exists, even if nothing parsed; the variable changes only
        // when a number was read.
        EXPECT_EQ(c.ok, m.GetAttribInt(c.attr, i)) << c.attr;
        EXPECT_EQ(c.intValue, i) << c.attr;
        EXPECT_EQ(c.ok, m.GetAttribDouble(c.attr, d)) << c.attr;
        EXPECT_DOUBLE_EQ(c.doubleValue, d) << c.attr;
    }
}

TEST_F(MarkupAttrib, TextIsDecodedAndStopsAtAZeroByte)
{
    // &#0; puts a zero byte into the decoded value, which ends the returned text after "ab".
    Load("<r a=\"x&lt;y&amp;z\" z=\"ab&#0;cd\" q='say \"hi\"'/>");
    yxString out = "old";
    EXPECT_TRUE(m.GetAttribText("a", out));
    EXPECT_EQ("x<y&z", out);
    EXPECT_TRUE(m.GetAttribText("z", out));
    EXPECT_EQ("ab", out);
    EXPECT_TRUE(m.GetAttribText("q", out));
    EXPECT_EQ("say \"hi\"", out);
    out = "kept";
    // Attribute names are compared case sensitively, so "A" misses "a".
    EXPECT_FALSE(m.GetAttribText("A", out));
    EXPECT_EQ("kept", out);
}

TEST_F(MarkupAttrib, SettersCreateReplaceAndMarkModified)
{
    Load("<r a=\"1\"/>");
    EXPECT_FALSE(m.IsXmlModified());
    EXPECT_TRUE(m.SetAttribText("a", "x&y"));
    EXPECT_TRUE(m.IsXmlModified());
    EXPECT_TRUE(m.SetAttribInt("i", -12));
    EXPECT_TRUE(m.SetAttribDouble("d", 0.5));
    EXPECT_TRUE(m.SetAttribDouble("big", 1e20));
    // The replaced value is escaped again, new attributes follow in the order they were set, and
    // 1e20 is written in exponent form.
    EXPECT_EQ("<r a=\"x&amp;y\" i=\"-12\" d=\"0.5\" big=\"1e+20\" />\n", Print());
}

TEST_F(MarkupAttrib, RemoveAttributeAlwaysMarksModified)
{
    Load("<r a=\"1\" b=\"2\"/>");
    // Removing an absent attribute still returns true and sets the modified flag.
    EXPECT_TRUE(m.RemoveAttribute("nope"));
    EXPECT_TRUE(m.IsXmlModified());
    EXPECT_TRUE(m.RemoveAttribute("a"));
    EXPECT_EQ("<r b=\"2\" />\n", Print());
}

TEST_F(MarkupAttrib, EverythingNeedsACurrentElement)
{
    Load("<r>text<!--c--></r>");
    ASSERT_TRUE(m.FindParentNode()); // the document
    yxString out = "kept";
    int i = 5;
    double d = 5;
    // On the document node every getter and setter returns false, sets no modified flag and leaves
    // the outputs alone.
    EXPECT_FALSE(m.GetAttribText("a", out));
    EXPECT_FALSE(m.GetAttribInt("a", i));
    EXPECT_FALSE(m.GetAttribDouble("a", d));
    EXPECT_FALSE(m.GetNodeName(out));
    EXPECT_FALSE(m.GetNodeValue(out));
    EXPECT_FALSE(m.SetAttribText("a", "1"));
    EXPECT_FALSE(m.SetAttribInt("a", 1));
    EXPECT_FALSE(m.SetAttribDouble("a", 1));
    EXPECT_FALSE(m.RemoveAttribute("a"));
    EXPECT_FALSE(m.IsXmlModified());
    EXPECT_EQ("kept", out);
    EXPECT_EQ(5, i);

    // With nothing loaded there is no cursor, so the same calls fail.
    yxcMarkup none;
    EXPECT_FALSE(none.GetNodeName(out));
    EXPECT_FALSE(none.SetAttribText("a", "1"));
    EXPECT_FALSE(none.SetNodeValue("v"));
}

TEST_F(MarkupAttrib, NodeValueReadsTheFirstTextChild)
{
    // The text in a is condensed at load, the CDATA in b keeps its spaces and markup, c begins
    // with an element and d is empty.
    Load("<r><a>  one   two  </a><b><![CDATA[ <raw> ]]></b><c><x/>t</c><d/></r>");
    struct Case {
        const char* child;
        bool ok;
        const char* value;
    };
    const Case cases[] = {
        {"a", true, "one two"},
        {"b", true, " <raw> "},
        {"c", false, "kept"},
        {"d", false, "kept"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m.FindFirstNode("r"));
        ASSERT_TRUE(m.FindChildNode(c.child));
        yxString out = "kept";
        EXPECT_EQ(c.ok, m.GetNodeValue(out)) << c.child;
        EXPECT_EQ(c.value, out) << c.child;
        // The name check runs after the value check because it overwrites out.
        EXPECT_TRUE(m.GetNodeName(out));
        EXPECT_EQ(c.child, out);
    }
}

TEST_F(MarkupAttrib, SetNodeValueAndCdata)
{
    Load("<r><a>old</a><b/><c><x/></c></r>");
    ASSERT_TRUE(m.FindChildNode("a"));
    EXPECT_TRUE(m.SetNodeValue("new<"));
    ASSERT_TRUE(m.FindCurrentNode("b"));
    EXPECT_TRUE(m.SetNodeCDATA("raw<&>"));
    ASSERT_TRUE(m.FindCurrentNode("c"));
    EXPECT_FALSE(m.SetNodeValue("v")); // first child is an element
    EXPECT_FALSE(m.SetNodeCDATA("v"));
    // On a text node itself: it has no children and is not an element.
    ASSERT_TRUE(m.FindCurrentNode("a"));
    // The search compares a node's value, so the text child is found by "new<".
    ASSERT_TRUE(m.FindChildNode("new<"));
    EXPECT_FALSE(m.SetNodeValue("v"));
    // Neither SetNodeValue nor SetNodeCDATA set the modified flag.
    EXPECT_FALSE(m.IsXmlModified());
    EXPECT_EQ("<r>\n    <a>new&lt;</a>\n    <b>\n        <![CDATA[raw<&>]]>\n    </b>\n"
              "    <c>\n        <x />\n    </c>\n</r>\n",
              Print());

    // An existing text child becomes CDATA too.
    ASSERT_TRUE(m.FindParentNode());
    // The cursor is back on a, whose text child is replaced by a CDATA node holding the new text.
    EXPECT_TRUE(m.SetNodeCDATA("c"));
    yxString out;
    EXPECT_TRUE(m.GetNodeValue(out));
    EXPECT_EQ("c", out);
    EXPECT_NE(std::string::npos, Print().find("<a>\n        <![CDATA[c]]>\n    </a>"));
}

} // namespace
