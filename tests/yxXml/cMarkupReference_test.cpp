// Named character references: the parser's five and the twenty extra ones, in every context.
#include "yxXml/yxcMarkup.h"

#include "yxTestTempDir.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

using yx::cmn::yxcMarkup;
using yx::cmn::yxString;

namespace {

struct Reference {
    const char* text;
    char byte;
};

// Every named reference the document reader understands, with the single byte it stands for.
const Reference kReferences[] = {
    {"&amp;", '\x26'},    {"&bull;", '\x95'},   {"&cent;", '\xA2'},   {"&copy;", '\xA9'},
    {"&deg;", '\xB0'},    {"&euro;", '\x80'},   {"&frac12;", '\xBD'}, {"&frac14;", '\xBC'},
    {"&gt;", '\x3E'},     {"&iquest;", '\xBF'}, {"&lt;", '\x3C'},     {"&micro;", '\xB5'},
    {"&middot;", '\xB7'}, {"&nbsp;", '\x20'},   {"&para;", '\xB6'},   {"&plusmn;", '\xB1'},
    {"&pound;", '\xA3'},  {"&quot;", '\x22'},   {"&reg;", '\xAE'},    {"&sect;", '\xA7'},
    {"&sup1;", '\xB9'},   {"&sup2;", '\xB2'},   {"&times;", '\xD7'},  {"&trade;", '\x99'},
    {"&apos;", '\x27'},
};

struct Encoding {
    const char* label;
    const char* declarationStart; // followed by the standalone value and its closing quote
};

const Encoding kEncodings[] = {
    {"utf8", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\""},
    {"legacy", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\""},
};

class AllReferences : public ::testing::TestWithParam<std::tuple<Reference, Encoding>> {};

TEST_P(AllReferences, DecodedInTextAndAttributeValuesOnly)
{
    const Reference ref = std::get<0>(GetParam());
    const Encoding enc = std::get<1>(GetParam());
    const std::string r = ref.text;
    const std::string raw = "x" + r + "y";
    const std::string decoded = std::string("x") + ref.byte + "y";
    const std::string doc = enc.declarationStart + raw + "\"?><!DOCTYPE r [u" + r + "v]>" + "<r d=\"" + raw +
                            "\" s='" + raw + "' u=" + raw + ">" + raw + "<!--" + raw + "--><c><![CDATA[" +
                            raw + "]]></c></r>";

    yxcMarkup m;
    ASSERT_TRUE(m.XmlLoadMemory(doc));
    ASSERT_FALSE(m.GetDoc()->Error()) << m.GetDoc()->ErrorDesc();
    ASSERT_TRUE(m.FindFirstNode("r"));
    yxString v;
    EXPECT_TRUE(m.GetAttribText("d", v));
    EXPECT_EQ(decoded, v) << "double-quoted attribute";
    EXPECT_TRUE(m.GetAttribText("s", v));
    EXPECT_EQ(decoded, v) << "single-quoted attribute";
    EXPECT_TRUE(m.GetNodeValue(v));
    EXPECT_EQ(decoded, v) << "element text";
    // The parser reads an unquoted value as it stands.
    EXPECT_TRUE(m.GetAttribText("u", v));
    EXPECT_EQ(raw, v) << "unquoted attribute";
    EXPECT_TRUE(m.FindChildNode(raw)) << "comment";
    ASSERT_TRUE(m.FindCurrentNode("c"));
    EXPECT_TRUE(m.GetNodeValue(v));
    EXPECT_EQ(raw, v) << "CDATA";

    const TiXmlNode* first = m.GetDoc()->FirstChild();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, first->ToDeclaration());
    EXPECT_EQ(decoded, first->ToDeclaration()->Standalone()) << "declaration";
    ASSERT_NE(nullptr, first->NextSibling());
    EXPECT_EQ("!DOCTYPE r [u" + r + "v]", first->NextSibling()->ValueStr()) << "doctype";
}

std::string CaseName(const ::testing::TestParamInfo<AllReferences::ParamType>& info)
{
    std::string name = std::get<0>(info.param).text;
    name = name.substr(1, name.size() - 2); // the letters and digits between "&" and ";"
    return name + "_" + std::get<1>(info.param).label;
}

INSTANTIATE_TEST_SUITE_P(Table, AllReferences,
                         ::testing::Combine(::testing::ValuesIn(kReferences),
                                            ::testing::ValuesIn(kEncodings)),
                         CaseName);

std::string TextOf(const std::string& doc)
{
    yxcMarkup m;
    yxString v = "<no text>";
    if (m.XmlLoadMemory(doc) && m.FindFirstNode("r")) {
        m.GetNodeValue(v);
    }
    return v;
}

TEST(References, EdgesOfDecoding)
{
    struct Case {
        std::string doc;
        std::string text;
    };
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const Case cases[] = {
        // An unknown or unterminated reference loses its "&" and keeps the rest.
        {"<r>a&foo;b</r>", "afoo;b"},
        {"<r>a&NBSP;b</r>", "aNBSP;b"},
        {"<r>a&pound b</r>", "apound b"},
        {"<r>a&pound</r>", "apound"},
        {"<r>&amp;pound;</r>", "&pound;"},
        {"<r>&copy;&reg;&trade;&euro;</r>", "\xA9\xAE\x99\x80"},
        // "&nbsp;" is a space the condensing does not touch; alone it leaves no text.
        {"<r> a \n&nbsp; b </r>", "a   b"},
        {"<r>&nbsp;x</r>", " x"},
        {"<r>x&nbsp;</r>", "x "},
        {"<r>&nbsp;</r>", "<no text>"},
        {"<r>&nbsp;&nbsp;<a/></r>", "<no text>"},
        // Bytes that look like our own bookkeeping in the text change nothing.
        {"<r>&#1;pound;&pound;</r>", "\x01pound;\xA3"},
        {"<r>\x01&pound;\x01pound;</r>", "\x01\xA3\x01pound;"},
        {"<r>\x01&amp;&#1;&copy;</r>", "\x01&\x01\xA9"},
        // Numeric references are the parser's: UTF-8 in a UTF-8 document, one byte otherwise.
        {utf8 + "<r>&#xA3;&pound;</r>", "\xC2\xA3\xA3"},
        {"<r>&#163;&pound;</r>", "\xA3\xA3"},
        // In a UTF-8 document a lead byte takes the "&" with it, as the parser reads it.
        {utf8 + "<r>\xC3&pound;</r>", "\xC3&pound;"},
        {utf8 + "<r>\xE2\x82&copy;z</r>", "\xE2\x82&copy;z"},
        {utf8 + "<r>\xC3\xA9&pound;</r>", "\xC3\xA9\xA3"},
        {"<r>\xC3&pound;</r>", "\xC3\xA3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, TextOf(c.doc)) << c.doc;
    }
}

TEST(References, DecodedInAPartialDocument)
{
    yxcMarkup m;
    EXPECT_TRUE(m.XmlLoadMemory("<r a=\"&copy;\"><b>&reg;"));
    EXPECT_TRUE(m.GetDoc()->Error());
    ASSERT_TRUE(m.FindFirstNode("r"));
    yxString v;
    EXPECT_TRUE(m.GetAttribText("a", v));
    EXPECT_EQ("\xA9", v);
}

TEST(References, PrintedAsSingleBytes)
{
    yxcMarkup m;
    ASSERT_TRUE(m.XmlLoadMemory("<r a=\"&deg;&quot;\">&sect;&lt;</r>"));
    yxString out;
    ASSERT_TRUE(m.XmlGetString(out));
    EXPECT_EQ("<r a='\xB0&quot;'>\xA7&lt;</r>\n", out);
}

TEST(References, DecodedWhenLoadingAFile)
{
    yxtest::TempDir dir{"yxxml-test-"};
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Write("r.xml", "<r a=\"&micro;\">&para;\r\n&middot;</r>");
    yxcMarkup m;
    ASSERT_TRUE(m.XmlLoadFile(path));
    ASSERT_TRUE(m.FindFirstNode("r"));
    yxString v;
    EXPECT_TRUE(m.GetAttribText("a", v));
    EXPECT_EQ("\xB5", v);
    EXPECT_TRUE(m.GetNodeValue(v));
    EXPECT_EQ("\xB6 \xB7", v);
}

TEST(References, ManyReferencesInOneDocument)
{
    // Every value decoded, however many there are: nothing is limited to a first few.
    std::string doc = "<r>";
    std::string expect;
    for (int i = 0; i < 20000; ++i) {
        doc += "<e v=\"&frac12;" + std::to_string(i) + "\">&frac14;</e>";
    }
    doc += "</r>";
    yxcMarkup m;
    ASSERT_TRUE(m.XmlLoadMemory(doc));
    ASSERT_TRUE(m.FindFirstNode("r"));
    ASSERT_TRUE(m.FindChildNode("e"));
    int count = 0;
    do {
        yxString v;
        ASSERT_TRUE(m.GetAttribText("v", v));
        ASSERT_EQ("\xBD" + std::to_string(count), v);
        ASSERT_TRUE(m.GetNodeValue(v));
        ASSERT_EQ("\xBC", v);
        ++count;
    } while (m.FindNextNode());
    EXPECT_EQ(20000, count);
}

} // namespace
