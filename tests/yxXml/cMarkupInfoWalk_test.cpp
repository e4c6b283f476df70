// The integrity check's walk over a generated installation-information document.
#include "yxXml/yxcMarkup.h"

#include "support/InfoDocument.h"

#include <gtest/gtest.h>

namespace {

// Builds an installation-information document with infodoc::Make and checks that the walk through
// yxcMarkup finds each entry's hash, as the walk over TinyXML does. This test samples every fifth
// of 7 × 13 = 91 files, the last entry and a missing path, which gives empty text. The next test
// adds references to the document and checks the walk still reaches the last of 3 × 4 entries and
// reads the version attribute afterwards.
TEST(MarkupInfoWalk, ReachesEveryEntryLikeTinyXmlItself)
{
    const int dirs = 7;
    const int files = 13;
    const std::string doc = infodoc::Make(dirs, files);
    yx::cmn::yxcMarkup m;
    for (int file = 0; file < dirs * files; file += 5) {
        const std::string target = infodoc::DirPath(file / files) + "/" + infodoc::FileName(file);
        EXPECT_EQ(infodoc::Hash(file), infodoc::WalkMarkup(m, doc, target)) << target;
        EXPECT_EQ(infodoc::Hash(file), infodoc::WalkTinyXml(doc, target)) << target;
    }
    const std::string last = infodoc::LastEntry(dirs, files);
    EXPECT_EQ(infodoc::Hash(dirs * files - 1), infodoc::WalkMarkup(m, doc, last));
    EXPECT_EQ("", infodoc::WalkMarkup(m, doc, "KEL/dir_0000/missing"));
    EXPECT_EQ("", infodoc::WalkTinyXml(doc, "KEL/dir_0000/missing"));
}

TEST(MarkupInfoWalk, ExtraReferencesDoNotChangeTheWalk)
{
    const std::string doc = infodoc::Make(3, 4, "&copy;&nbsp;");
    yx::cmn::yxcMarkup m;
    EXPECT_EQ(infodoc::Hash(11), infodoc::WalkMarkup(m, doc, infodoc::LastEntry(3, 4)));
    std::string version;
    EXPECT_TRUE(m.GetAttribText("version", version));
    EXPECT_EQ("0001.0002.0000.0012\xA9 ", version);
}

} // namespace
