// Cursor moves and the search rule.
#include "yxXml/yxcMarkup.h"

#include <gtest/gtest.h>

#include <string>

using yx::cmn::yxcMarkup;
using yx::cmn::yxString;

namespace {

// Tests how the yxcMarkup cursor moves between nodes and how its searches choose a match. kDoc has
// a declaration and a comment before the root policy, and a list whose children mix elements and a
// comment; the fixture loads it and puts the cursor on policy. Name and Attr turn a failed lookup
// into a marker string that expectations can compare. The search finds the first node with the
// given name, then tests that node and its later siblings of any name for the attribute. A failed
// search leaves the cursor where it was.
const char* const kDoc = "<?xml version=\"1.0\"?>\n"
                         "<!-- top comment -->\n"
                         "<policy id=\"p\">\n"
                         "  <list>\n"
                         "    <other name=\"x\"/>\n"
                         "    <file name=\"a\"/>\n"
                         "    <!-- between -->\n"
                         "    <dir name=\"b\"/>\n"
                         "    <file kind=\"plain\"/>\n"
                         "    <file name=\"c\" kind=\"k\"/>\n"
                         "  </list>\n"
                         "  <deep><inner/></deep>\n"
                         "</policy>\n";

class MarkupCursor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m.XmlLoadMemory(kDoc));
        ASSERT_TRUE(m.FindFirstNode("policy"));
    }

    // Comments and the document have no element name, so they give the marker.
    std::string Name() const
    {
        yxString name;
        return m.GetNodeName(name) ? name : std::string("<not an element>");
    }
    std::string Attr(const char* attr) const
    {
        yxString value;
        return m.GetAttribText(attr, value) ? value : std::string("<none>");
    }

    yxcMarkup m;
};

TEST_F(MarkupCursor, FirstNodeSearchesTopLevelOnly)
{
    yxcMarkup fresh;
    ASSERT_TRUE(fresh.XmlLoadMemory(kDoc));
    // A loaded document has no cursor until FindFirstNode succeeds, and a failed FindFirstNode
    // sets none.
    EXPECT_FALSE(fresh.IsXmlNode());
    // list is nested under policy, so a search of the top level misses it.
    EXPECT_FALSE(fresh.FindFirstNode("list"));
    EXPECT_FALSE(fresh.IsXmlNode());
    EXPECT_TRUE(fresh.FindFirstNode("policy"));
    EXPECT_TRUE(fresh.IsXmlNode());
    // Names are compared exactly.
    EXPECT_FALSE(m.FindFirstNode("Policy"));
    EXPECT_FALSE(m.FindFirstNode("polic"));
    // The failed searches left the cursor on policy.
    EXPECT_EQ("policy", Name());
}

// One row of the search table: the name to find first, the attribute name and value to match, and
// the expected element and its name attribute.
struct SearchCase {
    const char* name;
    const char* attrName;
    const char* attrValue;
    const char* expectElement; // nullptr: the search fails
    const char* expectName;    // value of the "name" attribute of the result
};

// Inherits MarkupCursor's SetUp, so each row starts with the cursor on policy.
class MarkupSearch : public MarkupCursor, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(MarkupSearch, ChildSearchFollowsTheRule)
{
    const SearchCase& c = GetParam();
    ASSERT_TRUE(m.FindChildNode("list"));
    const bool found = m.FindChildNode(c.name, c.attrName, c.attrValue);
    if (c.expectElement == nullptr) {
        EXPECT_FALSE(found);
        EXPECT_EQ("list", Name()) << "a failed search must not move the cursor";
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(c.expectElement, Name());
    EXPECT_EQ(c.expectName, Attr("name"));
}

// For {"file","name","b"} the first file has name a, so the search goes on past the comment to dir
// with name b; for {"dir","name","a"} the first dir comes after a, so a is never tested. An empty
// attribute name ignores the value, and an empty value matches any value of a present attribute.
INSTANTIATE_TEST_SUITE_P(
    Rule, MarkupSearch,
    ::testing::Values(
        // The name alone finds the first child with that name.
        SearchCase{"file", "", "", "file", "a"}, SearchCase{"file", "", "x", "file", "a"},
        // After the first "file", later siblings of any name are candidates.
        SearchCase{"file", "name", "b", "dir", "b"}, SearchCase{"file", "name", "c", "file", "c"},
        SearchCase{"file", "name", "", "file", "a"}, SearchCase{"file", "kind", "", "file", "<none>"},
        SearchCase{"dir", "name", "", "dir", "b"},
        // Siblings before the starting node are never candidates.
        SearchCase{"file", "name", "x", nullptr, nullptr}, SearchCase{"dir", "name", "a", nullptr, nullptr},
        SearchCase{"missing", "", "", nullptr, nullptr}, SearchCase{"file", "name", "B", nullptr, nullptr},
        SearchCase{"file", "Name", "", nullptr, nullptr}));

TEST_F(MarkupCursor, CurrentNodeSearchesSiblingsFromTheFirst)
{
    ASSERT_TRUE(m.FindChildNode("list"));
    ASSERT_TRUE(m.FindChildNode("file", "name", "c"));
    // FindCurrentNode searches the siblings from the parent's first child, so other, before the
    // cursor, is found.
    EXPECT_TRUE(m.FindCurrentNode("other"));
    EXPECT_EQ("x", Attr("name"));
    // From the first file, name b is found on the later dir, as in the child search.
    EXPECT_TRUE(m.FindCurrentNode("file", "name", "b"));
    EXPECT_EQ("dir", Name());
    // A failed search restores the cursor.
    EXPECT_FALSE(m.FindCurrentNode("file", "name", "zz"));
    EXPECT_EQ("dir", Name());
    EXPECT_EQ("b", Attr("name"));
}

TEST_F(MarkupCursor, ParentOfRootIsTheDocument)
{
    // The root's parent is the document node, a node with no element name and no attributes.
    EXPECT_TRUE(m.FindParentNode());
    EXPECT_TRUE(m.IsXmlNode());
    EXPECT_EQ("<not an element>", Name());
    EXPECT_EQ("<none>", Attr("id"));
    EXPECT_FALSE(m.FindParentNode());
    // From the document, a child search looks at the top-level nodes.
    EXPECT_TRUE(m.FindChildNode("policy", "id", "p"));
    EXPECT_EQ("policy", Name());
}

TEST_F(MarkupCursor, SiblingMovesReachAnyKindOfNode)
{
    ASSERT_TRUE(m.FindChildNode("list"));
    ASSERT_TRUE(m.FindChildNode("file"));
    ASSERT_TRUE(m.FindNextNode()); // the comment
    EXPECT_EQ("<not an element>", Name());
    EXPECT_EQ("<none>", Attr("name"));
    ASSERT_TRUE(m.FindNextNode());
    EXPECT_EQ("b", Attr("name"));
    ASSERT_TRUE(m.FindPrevNode());
    ASSERT_TRUE(m.FindPrevNode());
    EXPECT_EQ("a", Attr("name"));
    ASSERT_TRUE(m.FindPrevNode());
    EXPECT_EQ("x", Attr("name"));
    // The first child has no previous sibling, and the cursor stays on other.
    EXPECT_FALSE(m.FindPrevNode());
    EXPECT_EQ("x", Attr("name"));

    ASSERT_TRUE(m.FindCurrentNode("file", "name", "c"));
    // The last child has no next sibling, and the cursor stays.
    EXPECT_FALSE(m.FindNextNode());
    EXPECT_EQ("c", Attr("name"));

    // The top comment is the previous sibling of the root, the declaration before it.
    ASSERT_TRUE(m.FindFirstNode("policy"));
    ASSERT_TRUE(m.FindPrevNode());
    ASSERT_TRUE(m.FindPrevNode());
    // Nothing comes before the declaration, and the parent of a top-level node is the document.
    EXPECT_FALSE(m.FindPrevNode());
    EXPECT_TRUE(m.FindParentNode());
}

TEST_F(MarkupCursor, MovesNeedACursor)
{
    yxcMarkup empty;
    // With nothing loaded there is no cursor, so every move and search fails.
    EXPECT_FALSE(empty.FindChildNode("policy"));
    EXPECT_FALSE(empty.FindCurrentNode("policy"));
    EXPECT_FALSE(empty.FindParentNode());
    EXPECT_FALSE(empty.FindNextNode());
    EXPECT_FALSE(empty.FindPrevNode());
    EXPECT_FALSE(empty.FindFirstNode("policy"));
    EXPECT_FALSE(empty.IsXmlNode());
}

TEST_F(MarkupCursor, CommentsAndTextAreFoundByTheirValue)
{
    // A node's value is what the search compares: for a comment, its text.
    ASSERT_TRUE(m.FindChildNode("list"));
    // The spaces inside the comment markers are part of the value, so the match is on the exact
    // text.
    EXPECT_TRUE(m.FindChildNode(" between "));
    EXPECT_TRUE(m.FindNextNode());
    EXPECT_EQ("b", Attr("name"));
}

TEST_F(MarkupCursor, LoadingResetsTheCursor)
{
    ASSERT_TRUE(m.FindChildNode("deep"));
    // Loading new text drops the cursor, and inner from the old tree can no longer be reached.
    ASSERT_TRUE(m.XmlLoadMemory("<other/>"));
    EXPECT_FALSE(m.IsXmlNode());
    EXPECT_FALSE(m.FindChildNode("inner"));
    ASSERT_TRUE(m.FindFirstNode("other"));
    // XmlSetFile returns true for a file never written, and afterwards no tree holds other or
    // policy.
    ASSERT_TRUE(m.XmlSetFile("/tmp/never-written.xml"));
    EXPECT_FALSE(m.IsXmlNode());
    EXPECT_FALSE(m.FindFirstNode("other"));
    EXPECT_FALSE(m.FindFirstNode("policy"));
    // Empty text fails to load and still leaves no cursor.
    ASSERT_FALSE(m.XmlLoadMemory(""));
    EXPECT_FALSE(m.IsXmlNode());
}

} // namespace
