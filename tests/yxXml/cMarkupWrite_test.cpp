// Printing the document and trimming text after the last tag.
#include "yxXml/yxcMarkup.h"

#include <gtest/gtest.h>

#include <string>

using yx::cmn::yxcMarkup;
using yx::cmn::yxString;

namespace {

TEST(MarkupWrite, EmptyDocumentPrintsNothing)
{
    yxcMarkup m;
    yxString out = "old";
    EXPECT_FALSE(m.XmlGetString(out));
    EXPECT_EQ("", out);
}

TEST(MarkupWrite, PrintsWithFourSpacesAndNewLines)
{
    yxcMarkup m;
    ASSERT_TRUE(m.XmlLoadMemory("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!--c--><r a=\"1\"><b>"
                                "<c/>t</b><d>x</d></r>"));
    yxString out;
    EXPECT_TRUE(m.XmlGetString(out));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!--c-->\n<r a=\"1\">\n    <b>\n"
              "        <c />\n        t\n    </b>\n    <d>x</d>\n</r>\n",
              out);
}

// Every "&" is escaped, also one that begins "&#x": text that looks like a reference must read
// back as the same text, not as the character it names.
TEST(MarkupWrite, EscapesOnlyTheFiveMarkupCharactersAndControlBytes)
{
    yxcMarkup m;
    ASSERT_TRUE(m.XmlLoadMemory("<r/>"));
    ASSERT_TRUE(m.FindFirstNode("r"));
    const std::string raw = "a&b<c>d\"e'f\x01g&#x41;h\xA3\x95\x80";
    ASSERT_TRUE(m.SetNodeValue(raw));
    ASSERT_TRUE(m.SetAttribText("v", "1<2&3"));
    yxString out;
    ASSERT_TRUE(m.XmlGetString(out));
    EXPECT_EQ("<r v=\"1&lt;2&amp;3\">a&amp;b&lt;c&gt;d&quot;e&apos;f&#x01;g&amp;#x41;h\xA3\x95\x80"
              "</r>\n",
              out);
    // Read back, the text is what was set.
    ASSERT_TRUE(m.XmlLoadMemory(out));
    ASSERT_TRUE(m.FindFirstNode("r"));
    yxString value;
    ASSERT_TRUE(m.GetNodeValue(value));
    EXPECT_EQ(raw, value);
}

TEST(MarkupWrite, CleanupCutsAfterTheLastTag)
{
    struct Case {
        const char* text;
        bool ok;
        const char* out;
    };
    const Case cases[] = {
        {"<r/>abc", true, "<r/>"}, {"<r>x</r>\n\x01\x02junk", true, "<r>x</r>"},
        {">", true, ">"},          {"abc", false, ""},
        {"", false, "kept"},
    };
    yxcMarkup m;
    for (const Case& c : cases) {
        yxString out = "kept";
        EXPECT_EQ(c.ok, m.Cleanup(c.text, out)) << c.text;
        EXPECT_EQ(c.out, out) << c.text;
    }
}

} // namespace
