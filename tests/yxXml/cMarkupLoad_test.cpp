// Loading from memory and files, and the loaded and modified flags.
#include "yxXml/yxcMarkup.h"

#include "yxTestTempDir.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <string>

using yx::cmn::yxcMarkup;
using yx::cmn::yxString;

namespace {

// Tests how yxcMarkup loads from memory and from files, how it saves, and how the loaded and
// modified flags respond. A load from memory stops at the first zero byte and can report success
// even when the parser set an error or built no node; empty text fails. XmlLoadFile clears the old
// tree before trying, stores the path as the document's value, and fails on a missing, empty,
// broken or folder path. XmlSaveFile needs a cursor and writes to the last loaded or set name.
// XmlSaveString parses text and writes it without using the object's document.
TEST(MarkupLoad, FreshObjectIsEmpty)
{
    yxcMarkup m;
    EXPECT_FALSE(m.IsXmlLoad());
    EXPECT_FALSE(m.IsXmlNode());
    EXPECT_FALSE(m.IsXmlModified());
    // The document object exists from construction; it just has no children.
    ASSERT_NE(nullptr, m.GetDoc());
    EXPECT_EQ(nullptr, m.GetDoc()->FirstChild());
}

TEST(MarkupLoad, MemoryKeepsWhatWasReadBeforeAnError)
{
    yxcMarkup m;
    // Parsing fails at the unfinished b tag, yet the call returns true and the elements read
    // before the error stay searchable.
    EXPECT_TRUE(m.XmlLoadMemory("<r><a/><b x=\"1\""));
    EXPECT_TRUE(m.IsXmlLoad());
    EXPECT_TRUE(m.GetDoc()->Error());
    EXPECT_TRUE(m.FindFirstNode("r"));
    EXPECT_TRUE(m.FindChildNode("a"));

    EXPECT_TRUE(m.XmlLoadMemory("<unclosed"));
    EXPECT_TRUE(m.IsXmlLoad());

    // Empty text is refused and clears the tree, the error and the loaded flag.
    EXPECT_FALSE(m.XmlLoadMemory(""));
    EXPECT_FALSE(m.IsXmlLoad());
    EXPECT_EQ(nullptr, m.GetDoc()->FirstChild());
    EXPECT_FALSE(m.GetDoc()->Error());
}

TEST(MarkupLoad, MemoryStopsAtTheFirstZeroByte)
{
    yxcMarkup m;
    // Length 9 keeps the bytes after the zero in the string, but the parse ends at the zero, so x
    // is never seen.
    EXPECT_TRUE(m.XmlLoadMemory(std::string("<r/>\0<x/>", 9)));
    EXPECT_TRUE(m.FindFirstNode("r"));
    EXPECT_FALSE(m.FindFirstNode("x"));
    // A leading zero byte gives an empty tree, yet the call still returns true.
    EXPECT_TRUE(m.XmlLoadMemory(std::string("\0<r/>", 5)));
    EXPECT_EQ(nullptr, m.GetDoc()->FirstChild());
}

TEST(MarkupLoad, WhiteSpaceIsCondensed)
{
    yxcMarkup m;
    ASSERT_TRUE(m.XmlLoadMemory("<r>\n  <a>  x \t\n y  </a>\n  <b>   </b>\n</r>"));
    ASSERT_TRUE(m.FindFirstNode("r"));
    ASSERT_TRUE(m.FindChildNode("a"));
    yxString v;
    EXPECT_TRUE(m.GetNodeValue(v));
    // Runs of spaces, tabs and newlines become one space, and both ends are trimmed.
    EXPECT_EQ("x y", v);
    ASSERT_TRUE(m.FindCurrentNode("b"));
    EXPECT_FALSE(m.GetNodeValue(v)); // text of white space only is dropped
}

TEST(MarkupLoad, LoadsNeverTouchTheModifiedFlag)
{
    yxcMarkup m;
    ASSERT_TRUE(m.XmlLoadMemory("<r/>"));
    ASSERT_TRUE(m.FindFirstNode("r"));
    ASSERT_TRUE(m.SetAttribText("a", "1"));
    // A reload after an edit keeps the flag set, and so does XmlSetFile.
    ASSERT_TRUE(m.XmlLoadMemory("<r/>"));
    EXPECT_TRUE(m.IsXmlModified());
    ASSERT_TRUE(m.XmlSetFile("/tmp/x.xml"));
    EXPECT_TRUE(m.IsXmlModified());
}

class MarkupFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.Ok()); }
    // SetUp stops the test when this folder could not be made.
    yxtest::TempDir dir{"yxxml-test-"};
};

TEST_F(MarkupFile, LoadFileResults)
{
    struct Case {
        const char* name;
        const char* bytes; // nullptr: no file
        bool ok;
        // -1 checks only that some error was set.
        int errorId;
    };
    const Case cases[] = {
        {"good.xml", "<r><a/></r>", true, 0},
        {"missing.xml", nullptr, false, TiXmlBase::TIXML_ERROR_OPENING_FILE},
        {"empty.xml", "", false, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY},
        {"broken.xml", "<r><a></r>", false, -1},
    };
    for (const Case& c : cases) {
        // Cases without bytes get a path in the folder that is never written.
        const std::string path = c.bytes != nullptr ? dir.Write(c.name, c.bytes) : dir.PathOf(c.name);
        yxcMarkup m;
        EXPECT_EQ(c.ok, m.XmlLoadFile(path)) << c.name;
        EXPECT_EQ(c.ok, m.IsXmlLoad()) << c.name;
        // The path becomes the document's value whether or not the load succeeded.
        EXPECT_EQ(path, m.GetDoc()->ValueStr()) << c.name;
        if (c.errorId >= 0) {
            EXPECT_EQ(c.errorId, m.GetDoc()->ErrorId()) << c.name;
        } else {
            EXPECT_TRUE(m.GetDoc()->Error()) << c.name;
        }
    }
    yxcMarkup m;
    EXPECT_FALSE(m.XmlLoadFile(""));
    EXPECT_FALSE(m.XmlLoadFile(dir.PathOf(""))); // a folder
}

TEST_F(MarkupFile, LoadFileDiscardsTheOldTreeEvenOnFailure)
{
    yxcMarkup m;
    ASSERT_TRUE(m.XmlLoadMemory("<old/>"));
    ASSERT_TRUE(m.FindFirstNode("old"));
    // The failed load still clears the old tree and drops the cursor.
    EXPECT_FALSE(m.XmlLoadFile(dir.PathOf("missing.xml")));
    EXPECT_FALSE(m.IsXmlNode());
    EXPECT_EQ(nullptr, m.GetDoc()->FirstChild());
}

TEST_F(MarkupFile, LoadFileNormalisesLineEnds)
{
    const std::string path =
        dir.Write("crlf.xml", std::string("<r>\r\n<![CDATA[a\r\nb\rc\n]]></r>\0<x/>", 32));
    yxcMarkup m;
    ASSERT_TRUE(m.XmlLoadFile(path));
    ASSERT_TRUE(m.FindFirstNode("r"));
    yxString v;
    ASSERT_TRUE(m.GetNodeValue(v));
    EXPECT_EQ("a\nb\nc\n", v);
    EXPECT_FALSE(m.FindFirstNode("x"));
}

TEST_F(MarkupFile, SaveFileWritesToTheLoadedOrSetName)
{
    const std::string path = dir.Write("in.xml", "<r><a x=\"1\">t</a></r>");
    yxcMarkup m;
    ASSERT_TRUE(m.XmlLoadFile(path));
    EXPECT_FALSE(m.XmlSaveFile()); // no cursor yet
    ASSERT_TRUE(m.FindFirstNode("r"));
    ASSERT_TRUE(m.InsertChildEnd("b"));
    // Saving rewrites the loaded file with the new b and four-space indentation.
    EXPECT_TRUE(m.XmlSaveFile());
    EXPECT_EQ("<r>\n    <a x=\"1\">t</a>\n    <b />\n</r>\n", yxtest::ReadText(path));

    // A set file name survives a later load from memory.
    const std::string other = dir.PathOf("other.xml");
    // A path not yet on disk is accepted; the empty name that follows is refused, and the set name
    // is kept.
    ASSERT_TRUE(m.XmlSetFile(other));
    EXPECT_FALSE(m.XmlSetFile(""));
    ASSERT_TRUE(m.XmlLoadMemory("<s/>"));
    ASSERT_TRUE(m.FindFirstNode("s"));
    EXPECT_TRUE(m.XmlSaveFile());
    EXPECT_EQ("<s />\n", yxtest::ReadText(other));

    // Setting a name in a missing folder succeeds; the failure comes only when the save writes.
    ASSERT_TRUE(m.XmlSetFile(dir.PathOf("no/such/folder.xml")));
    ASSERT_TRUE(m.XmlLoadMemory("<s/>"));
    ASSERT_TRUE(m.FindFirstNode("s"));
    EXPECT_FALSE(m.XmlSaveFile());
}

TEST_F(MarkupFile, ByteOrderMarkIsWrittenOnlyWhenTheInputHadOne)
{
    const std::string path = dir.PathOf("bom.xml");
    yxcMarkup m;
    ASSERT_TRUE(m.XmlSetFile(path));
    // The input's byte order mark is written back ahead of the saved text.
    ASSERT_TRUE(m.XmlLoadMemory("\xEF\xBB\xBF<r/>"));
    ASSERT_TRUE(m.FindFirstNode("r"));
    ASSERT_TRUE(m.XmlSaveFile());
    EXPECT_EQ("\xEF\xBB\xBF<r />\n", yxtest::ReadText(path));

    // A later load without the mark drops it from the next save.
    ASSERT_TRUE(m.XmlLoadMemory("<r/>"));
    ASSERT_TRUE(m.FindFirstNode("r"));
    ASSERT_TRUE(m.XmlSaveFile());
    EXPECT_EQ("<r />\n", yxtest::ReadText(path));
}

TEST_F(MarkupFile, SaveStringParsesAndWrites)
{
    yxcMarkup m;
    const std::string path = dir.PathOf("s.xml");
    // An empty path, broken text and empty text are each refused before anything is written, as
    // the missing file shows.
    EXPECT_FALSE(m.XmlSaveString("", "<r/>"));
    EXPECT_FALSE(m.XmlSaveString(path, "<r><a></r>"));
    EXPECT_FALSE(m.XmlSaveString(path, ""));
    EXPECT_FALSE(std::filesystem::exists(path));
    // The text is written in the save format: quotes become double, extra spaces go, and &copy;
    // becomes the byte the expectation holds.
    EXPECT_TRUE(m.XmlSaveString(path, "<r><a  b='1'>x &copy;</a></r>"));
    EXPECT_EQ("<r>\n    <a b=\"1\">x \xA9</a>\n</r>\n", yxtest::ReadText(path));
    EXPECT_FALSE(m.XmlSaveString(dir.PathOf("no/such/folder.xml"), "<r/>"));
    // The object's own document is not involved.
    EXPECT_FALSE(m.IsXmlLoad());
    EXPECT_EQ(nullptr, m.GetDoc()->FirstChild());
}

} // namespace
