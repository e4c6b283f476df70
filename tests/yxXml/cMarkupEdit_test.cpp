// Inserting and removing elements.
#include "yxXml/yxcMarkup.h"

#include <gtest/gtest.h>

#include <string>

using yx::cmn::yxcMarkup;
using yx::cmn::yxString;

namespace {

// Tests inserting and removing elements with yxcMarkup. The fixture loads r with children a, a
// comment, b and a second a, and puts the cursor on r; Print renders the tree and Name gives the
// current element's name or a marker. An insert needs the cursor on an element and moves it to the
// new child. RemoveCurrentNode moves the cursor to the parent, while RemoveChild leaves it where
// it was. Inserts and RemoveChild set the modified flag; RemoveCurrentNode does not.
class MarkupEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m.XmlLoadMemory("<r><a n=\"1\"/><!--c--><b n=\"2\"/><a n=\"3\"/></r>"));
        ASSERT_TRUE(m.FindFirstNode("r"));
    }
    std::string Print()
    {
        yxString out;
        m.XmlGetString(out);
        return out;
    }
    std::string Name() const
    {
        yxString name;
        return m.GetNodeName(name) ? name : std::string("<not an element>");
    }
    yxcMarkup m;
};

TEST_F(MarkupEdit, InsertsAddChildrenAndMoveTheCursor)
{
    struct Case {
        // Pointer to one of the three insert members, which share this signature, so one loop
        // covers them all.
        bool (yxcMarkup::*insert)(const yxString&);
        const char* expect;
    };
    const Case cases[] = {
        {&yxcMarkup::InsertChildEnd, "<r>\n    <a n=\"1\" />\n    <!--c-->\n    <b n=\"2\" />\n"
                                     "    <a n=\"3\" />\n    <new />\n</r>\n"},
        {&yxcMarkup::InsertChildAfter, "<r>\n    <a n=\"1\" />\n    <!--c-->\n    <b n=\"2\" />\n"
                                       "    <a n=\"3\" />\n    <new />\n</r>\n"},
        {&yxcMarkup::InsertChildBefore, "<r>\n    <new />\n    <a n=\"1\" />\n    <!--c-->\n"
                                        "    <b n=\"2\" />\n    <a n=\"3\" />\n</r>\n"},
    };
    for (const Case& c : cases) {
        yxcMarkup doc;
        ASSERT_TRUE(doc.XmlLoadMemory("<r><a n=\"1\"/><!--c--><b n=\"2\"/><a n=\"3\"/></r>"));
        ASSERT_TRUE(doc.FindFirstNode("r"));
        // On r, InsertChildEnd and InsertChildAfter both put the new element last and
        // InsertChildBefore puts it first, as the expected texts show.
        EXPECT_TRUE((doc.*c.insert)("new"));
        EXPECT_TRUE(doc.IsXmlModified());
        yxString name;
        EXPECT_TRUE(doc.GetNodeName(name));
        EXPECT_EQ("new", name);
        // The new element is empty and can take children of its own.
        EXPECT_TRUE((doc.*c.insert)("leaf"));
        // Removing leaf moves the cursor back to new, so new prints empty.
        EXPECT_TRUE(doc.RemoveCurrentNode());
        yxString printed;
        doc.XmlGetString(printed);
        EXPECT_EQ(c.expect, printed);
    }
}

TEST_F(MarkupEdit, InsertsIntoAnEmptyElement)
{
    ASSERT_TRUE(m.FindChildNode("b"));
    EXPECT_TRUE(m.InsertChildBefore("x"));
    ASSERT_TRUE(m.FindParentNode());
    // Back on b, which now holds x, InsertChildBefore puts y ahead of it, so y's next sibling is
    // x.
    EXPECT_TRUE(m.InsertChildBefore("y"));
    ASSERT_TRUE(m.FindNextNode());
    EXPECT_EQ("x", Name());
}

TEST_F(MarkupEdit, InsertsNeedACurrentElement)
{
    ASSERT_TRUE(m.FindParentNode()); // the document
    EXPECT_FALSE(m.InsertChildEnd("x"));
    EXPECT_FALSE(m.InsertChildAfter("x"));
    EXPECT_FALSE(m.InsertChildBefore("x"));
    ASSERT_TRUE(m.FindChildNode("r"));
    ASSERT_TRUE(m.FindChildNode("c")); // the comment
    // A comment is not an element, so inserts fail there too.
    EXPECT_FALSE(m.InsertChildEnd("x"));
    EXPECT_FALSE(m.InsertChildBefore("x"));
    // None of the failed inserts set the modified flag.
    EXPECT_FALSE(m.IsXmlModified());
    // The cursor is still on the comment, so RemoveChild fails as well.
    EXPECT_FALSE(m.RemoveChild("a"));
}

TEST_F(MarkupEdit, RemoveCurrentNodeMovesToTheParent)
{
    ASSERT_TRUE(m.FindChildNode("a", "n", "3"));
    EXPECT_TRUE(m.RemoveCurrentNode());
    EXPECT_EQ("r", Name());
    // The cursor moved to r, and the modified flag stays unset.
    EXPECT_FALSE(m.IsXmlModified());
    ASSERT_TRUE(m.FindChildNode("c"));
    EXPECT_TRUE(m.RemoveCurrentNode()); // a comment goes as well
    EXPECT_TRUE(m.RemoveCurrentNode()); // and the root, from under the document
    EXPECT_TRUE(m.IsXmlNode());
    EXPECT_FALSE(m.RemoveCurrentNode()); // the document has no parent
    // With the root and all its children gone, the document prints as empty text.
    EXPECT_EQ("", Print());
}

TEST_F(MarkupEdit, RemoveChildUsesTheSearchRule)
{
    EXPECT_TRUE(m.RemoveChild("a", "n", "3"));
    EXPECT_TRUE(m.IsXmlModified());
    EXPECT_EQ("r", Name());
    EXPECT_TRUE(m.RemoveChild("a", "n", "2")); // the "b" after the first "a"
    // b went with the previous call, so nothing matches.
    EXPECT_FALSE(m.RemoveChild("b"));
    EXPECT_FALSE(m.RemoveChild("c")); // found, but a comment
    EXPECT_FALSE(m.RemoveChild("zz"));
    EXPECT_EQ("<r>\n    <a n=\"1\" />\n    <!--c-->\n</r>\n", Print());
}

} // namespace
