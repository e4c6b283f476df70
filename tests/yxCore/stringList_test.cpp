/*
 * Exercises yxcStringList through its public calls: each test builds a list with Add or SetText,
 * changes it, and reads it back through Entries, so the whole contents compare in one expectation.
 * Name and value lookups split each stored entry at the list's current separator, which
 * SetNameValueSeparator sets. The separator tests show that stored entries are read again with the
 * new separator rather than rewritten. The last two tests drive
 * yxcStringUtil::ConvertStringListToChar, which appends a list's names to a caller's byte buffer
 * as NUL-terminated strings.
 */
#include "yxCore/yxcStringList.h"
#include "yxCore/yxcStringUtil.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using yx::cmn::yxcStringList;
using yx::cmn::yxcStringUtil;
using yx::cmn::yxString;

namespace {

// Adds each literal in order through plain Add, so duplicates and empty strings stay in the list
// exactly as given.
void Fill(yxcStringList& list, std::initializer_list<const char*> entries)
{
    for (const char* entry : entries) {
        list.Add(entry);
    }
}

// Reads indexes 0 to GetCount()-1, each of which is in range, so the vector holds every entry in
// list order.
std::vector<yxString> Entries(const yxcStringList& list)
{
    std::vector<yxString> out;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        out.push_back(list.GetString(i));
    }
    return out;
}

using Strings = std::vector<yxString>;

} // namespace

// A new list uses "=" as its separator, and looking up the empty string reports -1 rather than a
// match.
TEST(StringList, StartsEmptyWithEqualsSeparator)
{
    yxcStringList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetNameValueSeparator(), "=");
    EXPECT_EQ(list.GetText(","), "");
    EXPECT_EQ(list.GetIndexOf(""), -1);
    EXPECT_EQ(list.GetIndexOfName(""), -1);
}

TEST(StringList, AddKeepsDuplicatesAndEmptyEntriesInOrder)
{
    yxcStringList list;
    Fill(list, {"x", "", "x"});
    EXPECT_FALSE(list.IsEmpty());
    EXPECT_EQ(Entries(list), (Strings{"x", "", "x"}));
    // GetIndexOf returns the first match and is case sensitive, so "X" is not found.
    EXPECT_EQ(list.GetIndexOf("x"), 0);
    EXPECT_EQ(list.GetIndexOf(""), 1);
    EXPECT_EQ(list.GetIndexOf("X"), -1);
}

// AddUnique drops empty strings and exact duplicates; the comparison is case sensitive, so "X"
// counts as new.
TEST(StringList, AddUniqueSkipsEmptyAndPresentEntries)
{
    yxcStringList list;
    list.AddUnique("");
    EXPECT_TRUE(list.IsEmpty());
    list.AddUnique("x");
    list.AddUnique("x");
    list.AddUnique("X");
    EXPECT_EQ(Entries(list), (Strings{"x", "X"}));
}

// AddStrings returns how many entries it appended. The target keeps its own copies: changing the
// source afterwards and destroying it at the end of the block leave the target as it was.
TEST(StringList, AddStringsAppendsCopiesAndCountsThem)
{
    yxcStringList target;
    target.Add("a");
    {
        yxcStringList source;
        Fill(source, {"a", "", "b"});
        EXPECT_EQ(target.AddStrings(source), 3);
        source.Update(2, "changed");
    }
    EXPECT_EQ(Entries(target), (Strings{"a", "a", "", "b"}));

    yxcStringList none;
    EXPECT_EQ(target.AddStrings(none), 0);
    EXPECT_EQ(target.GetCount(), 4);
}

TEST(StringList, AddStringsOfItselfDoublesTheEntries)
{
    yxcStringList list;
    // Long entries live on the heap, so reading them after a reallocation would show up under ASan.
    const yxString longEntry(200, 'q');
    Fill(list, {"a", "b"});
    list.Add(longEntry);
    // Appending the list to itself adds the three entries it held before the call, not the entries
    // being appended, so the count doubles once.
    EXPECT_EQ(list.AddStrings(list), 3);
    EXPECT_EQ(Entries(list), (Strings{"a", "b", longEntry, "a", "b", longEntry}));
}

// Update fails and changes nothing when the new entry is empty, is already anywhere in the list
// (the index itself included), or the index is outside 0..count-1.
TEST(StringList, UpdateReplacesOnlyValidNewEntries)
{
    struct Case {
        int32_t index;
        const char* entry;
        bool ok;
        Strings after;
    };
    const Case cases[] = {
        {1, "z", true, {"x", "z"}},   {0, "y", false, {"x", "y"}}, // already present elsewhere
        {0, "x", false, {"x", "y"}},                               // already present at the index itself
        {0, "", false, {"x", "y"}},                                // empty entry
        {5, "z", false, {"x", "y"}},                               // beyond the end
        {2, "z", false, {"x", "y"}},                               // exactly the count
        {-1, "z", false, {"x", "y"}},                              // negative
    };
    for (const Case& c : cases) {
        yxcStringList list;
        Fill(list, {"x", "y"});
        EXPECT_EQ(list.Update(c.index, c.entry), c.ok) << c.index << " " << c.entry;
        EXPECT_EQ(Entries(list), c.after) << c.index << " " << c.entry;
    }
}

// Remove reads the entry at the index and drops the first entry equal to it. For a,b,a, index 2
// holds "a", so index 0 goes and b,a remain. An empty list reports success for any index, while a
// non-empty one refuses -1 and the count.
TEST(StringList, RemoveTakesTheFirstEqualEntry)
{
    struct Case {
        Strings before;
        int32_t index;
        bool ok;
        Strings after;
    };
    const Case cases[] = {
        {{}, 0, true, {}},
        {{}, -1, true, {}},
        {{}, 7, true, {}},
        {{"a"}, -1, false, {"a"}},
        {{"a"}, 1, false, {"a"}},
        {{"a", "b", "c"}, 1, true, {"a", "c"}},
        {{"a", "b", "c"}, 0, true, {"b", "c"}},
        {{"a", "b", "c"}, 2, true, {"a", "b"}},
        {{"a", "b", "a"}, 2, true, {"b", "a"}},
    };
    for (const Case& c : cases) {
        yxcStringList list;
        for (const yxString& s : c.before) {
            list.Add(s);
        }
        EXPECT_EQ(list.Remove(c.index), c.ok) << c.index;
        EXPECT_EQ(Entries(list), c.after) << c.index;
    }
}

// RemoveAll clears the entries only; the separator is list state and survives.
TEST(StringList, RemoveAllKeepsTheSeparator)
{
    yxcStringList list;
    list.SetNameValueSeparator(":");
    Fill(list, {"a:1", "b:2"});
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetNameValueSeparator(), ":");
}

// Any index outside 0..count-1, INT32_MIN included, reads as an empty string rather than failing.
TEST(StringList, GetStringOutsideTheRangeIsEmpty)
{
    yxcStringList list;
    Fill(list, {"a", "b"});
    EXPECT_EQ(list.GetString(-1), "");
    EXPECT_EQ(list.GetString(list.GetCount()), "");
    EXPECT_EQ(list.GetString(INT32_MIN), "");
    EXPECT_EQ(list.GetString(1), "b");
}

// The name is the text before the first separator and the value is everything after it. An entry
// without a separator is all name with an empty value. Both outputs are overwritten, so "old"
// never survives.
TEST(StringList, NameAndValueSplitAtTheFirstSeparator)
{
    struct Case {
        const char* entry;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"a=b=c", "a", "b=c"}, {"abc", "abc", ""}, {"=v", "", "v"}, {"k=", "k", ""}, {"", "", ""},
    };
    for (const Case& c : cases) {
        yxcStringList list;
        list.Add(c.entry);
        yxString name = "old";
        yxString value = "old";
        list.GetNameAndValue(0, name, value);
        EXPECT_EQ(name, c.name) << c.entry;
        EXPECT_EQ(value, c.value) << c.entry;
        EXPECT_EQ(list.GetName(0), c.name) << c.entry;
    }
}

// Unlike an in-range entry without a separator, an index out of range writes neither output, and
// GetName gives "".
TEST(StringList, NameAndValueOutsideTheRangeLeaveOutputsAlone)
{
    yxcStringList list;
    list.Add("a=1");
    yxString name = "keep";
    yxString value = "this";
    list.GetNameAndValue(1, name, value);
    list.GetNameAndValue(-1, name, value);
    EXPECT_EQ(name, "keep");
    EXPECT_EQ(value, "this");
    EXPECT_EQ(list.GetName(1), "");
    EXPECT_EQ(list.GetName(-1), "");
}

// SetValue appends name=value when no entry has that name; otherwise it rewrites only the first
// entry whose name matches exactly. Lookups are case sensitive and match whole names, so "KEY" and
// the prefix "ke" find nothing. An empty name is ignored.
TEST(StringList, SetValueAddsThenReplacesTheFirstNamedEntry)
{
    yxcStringList list;
    list.SetValue("key", "one");
    EXPECT_EQ(Entries(list), (Strings{"key=one"}));
    list.Add("key=dup");
    list.SetValue("key", "two");
    EXPECT_EQ(Entries(list), (Strings{"key=two", "key=dup"}));
    EXPECT_EQ(list.GetValue("key"), "two");
    EXPECT_EQ(list.GetValue("KEY"), "");
    EXPECT_EQ(list.GetValue("ke"), "");
    EXPECT_EQ(list.GetIndexOfName("key"), 0);
    EXPECT_EQ(list.GetIndexOfName("KEY"), -1);

    list.SetValue("", "ignored");
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(StringList, NamesFollowTheCurrentSeparator)
{
    yxcStringList list;
    list.SetValue("a", "1");
    list.SetNameValueSeparator("::");
    EXPECT_EQ(list.GetNameValueSeparator(), "::");
    // Stored entries are not rewritten; they are read with the new separator.
    EXPECT_EQ(list.GetString(0), "a=1");
    // Under "::" the entry "a=1" holds no separator, so its whole text is its name.
    EXPECT_EQ(list.GetName(0), "a=1");
    EXPECT_EQ(list.GetIndexOfName("a"), -1);
    list.SetValue("b", "x::y");
    EXPECT_EQ(list.GetString(1), "b::x::y");
    // SetValue joins with the current separator, and reading splits at the first "::", so the "::"
    // inside the value stays whole.
    EXPECT_EQ(list.GetValue("b"), "x::y");
}

// An empty separator makes the whole entry the name and clears the value to "", unlike the
// out-of-range case, which leaves it as it was.
TEST(StringList, EmptySeparatorNeverSplits)
{
    yxcStringList list;
    list.SetNameValueSeparator("");
    list.Add("a=1");
    yxString name;
    yxString value = "stale";
    list.GetNameAndValue(0, name, value);
    EXPECT_EQ(name, "a=1");
    EXPECT_EQ(value, "");
    EXPECT_EQ(list.GetIndexOfName("a=1"), 0);
}

// SetText replaces earlier content with the pieces between delimiters, found left to right without
// overlap. One empty piece after a final delimiter is dropped, so "a,b," gives two entries and ","
// gives one. Empty text gives no entries, except with an empty delimiter, which gives one empty
// entry. "aaa" by "aa" splits after the first two bytes into "" and "a".
TEST(StringList, SetTextSplitsAtEachDelimiter)
{
    struct Case {
        const char* text;
        const char* delimiter;
        Strings entries;
    };
    const Case cases[] = {
        {"1.2.3.4", ".", {"1", "2", "3", "4"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,b,", ",", {"a", "b"}},
        {",a", ",", {"", "a"}},
        {",", ",", {""}},
        {",,", ",", {"", ""}},
        {"", ",", {}},
        {"", "", {""}},
        {"a,b", "", {"a,b"}},
        {"abc", ",", {"abc"}},
        {"a<>b<><>c<>", "<>", {"a", "b", "", "c"}},
        {"a<b", "<>", {"a<b"}},
        {"aaa", "aa", {"", "a"}},
    };
    for (const Case& c : cases) {
        yxcStringList list;
        list.Add("previous");
        list.SetText(c.text, c.delimiter);
        EXPECT_EQ(Entries(list), c.entries) << '"' << c.text << "\" by \"" << c.delimiter << '"';
    }
}

// Every entry is followed by the delimiter, the last one included. The round trip through "\n"
// still works because SetText drops the empty piece after the final delimiter.
TEST(StringList, GetTextEndsEveryEntryWithTheDelimiter)
{
    yxcStringList list;
    list.SetText("1.2.3.4", ".");
    EXPECT_EQ(list.GetText("."), "1.2.3.4.");
    EXPECT_EQ(list.GetText(", "), "1, 2, 3, 4, ");
    EXPECT_EQ(list.GetText(""), "1234");

    yxcStringList copy;
    copy.SetText(list.GetText("\n"), "\n");
    EXPECT_EQ(Entries(copy), Entries(list));
}

// Each entry contributes its name, the text before the list's separator, plus a NUL, and the block
// ends with one more NUL. So {"=x","key=v=w"} gives an empty name, then "key", then the closing
// NUL. An empty list and a single empty entry both give two NULs. With ":" as separator, "b=2" is
// all name.
TEST(StringListToChar, AppendsNamesAsNulTerminatedStrings)
{
    struct Case {
        Strings entries;
        yxString separator;
        std::vector<char> expected;
    };
    const Case cases[] = {
        {{"a", "b"}, "=", {'a', '\0', 'b', '\0', '\0'}},
        {{"a=1", "b"}, "=", {'a', '\0', 'b', '\0', '\0'}},
        {{}, "=", {'\0', '\0'}},
        {{""}, "=", {'\0', '\0'}},
        {{"=x", "key=v=w"}, "=", {'\0', 'k', 'e', 'y', '\0', '\0'}},
        {{"a:1", "b=2"}, ":", {'a', '\0', 'b', '=', '2', '\0', '\0'}},
    };
    for (const Case& c : cases) {
        yxcStringList list;
        list.SetNameValueSeparator(c.separator);
        for (const yxString& s : c.entries) {
            list.Add(s);
        }
        std::vector<char> buffer;
        yxcStringUtil::ConvertStringListToChar(list, buffer);
        EXPECT_EQ(buffer, c.expected) << list.GetText("|");
    }
}

// Nothing is cleared first: each call appends x, NUL and the closing NUL after whatever the buffer
// already holds.
TEST(StringListToChar, KeepsWhatTheBufferAlreadyHolds)
{
    yxcStringList list;
    list.Add("x");
    std::vector<char> buffer = {'p', '\0'};
    yxcStringUtil::ConvertStringListToChar(list, buffer);
    yxcStringUtil::ConvertStringListToChar(list, buffer);
    EXPECT_EQ(buffer, (std::vector<char>{'p', '\0', 'x', '\0', '\0', 'x', '\0', '\0'}));
}
