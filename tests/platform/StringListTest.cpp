/*
 * Exercises StringList as a plain list, as name=value lines, as a sorted list and as text in its
 * line, comma and file forms. Most tests build a list in memory, change it and compare its lines
 * or the returned index. The file test loads two encodings into the same list and saves it again,
 * so its steps build on each other.
 */
#include "platform/StringList.h"

#include <gtest/gtest.h>

#include "tests/common/Fixtures.h"

using pravel::DuplicatesPolicy;
using pravel::StringList;

namespace {

TEST(StringList, NameValueAccessSplitsAtTheFirstEqualsAndIgnoresCase)
{
    StringList l{"Zone 1=5", "a=b=c", "noequals", "Key=", "=empty name"};
    EXPECT_EQ(l.IndexOfName("zone 1"), 0);
    EXPECT_EQ(l.Values("A"), "b=c");
    EXPECT_EQ(l.Names(1), "a");
    EXPECT_EQ(l.ValueFromIndex(1), "b=c");
    EXPECT_EQ(l.Names(2), "");  // a line without "=" has no name
    EXPECT_EQ(l.IndexOfName("noequals"), -1);
    EXPECT_EQ(l.IndexOfName("key"), 3);
    // Values gives an empty text both for an empty value and for a missing name; only IndexOfName
    // tells them apart, with 3 here against -1.
    EXPECT_EQ(l.Values("key"), "");
    // An empty name finds "=empty name" and passes over "noequals", although Names is empty for
    // both.
    EXPECT_EQ(l.IndexOfName(""), 4);
    EXPECT_EQ(l.Values("missing"), "");
}

TEST(StringList, SetValueReplacesAppendsAndRemoves)
{
    StringList l{"A=1", "B=2"};
    // The line takes the caller's spelling of the name, so "B=2" becomes "b=3".
    l.SetValue("b", "3");
    l.SetValue("C", "4");
    // An empty value removes the line instead of leaving "a=" behind.
    l.SetValue("a", "");
    EXPECT_EQ(l.Lines(), QStringList({"b=3", "C=4"}));
    l.SetValue("missing", "");
    EXPECT_EQ(l.Count(), 2);
}

TEST(StringList, IndexOfIgnoresCase)
{
    StringList l{"Alpha", "beta"};
    EXPECT_EQ(l.IndexOf("ALPHA"), 0);
    EXPECT_EQ(l.IndexOf("Beta"), 1);
    EXPECT_EQ(l.IndexOf("gamma"), -1);
}

TEST(StringList, SortedListKeepsCaseBlindOrderAndAppliesTheDuplicatesPolicy)
{
    StringList l;
    l.SetSorted(true);
    // Add returns the place where the line ended up, so Bravo gets 0 by moving in front of delta.
    EXPECT_EQ(l.Add("delta"), 0);
    EXPECT_EQ(l.Add("Bravo"), 0);
    EXPECT_EQ(l.Add("charlie"), 1);
    EXPECT_EQ(l.Add("alpha"), 0);
    EXPECT_EQ(l.Lines(), QStringList({"alpha", "Bravo", "charlie", "delta"}));

    EXPECT_EQ(l.Add("BRAVO"), 1);  // ignored: the index of the line already there
    EXPECT_EQ(l.Count(), 4);
    l.SetDuplicates(DuplicatesPolicy::Error);
    EXPECT_THROW(l.Add("bravo"), pravel::DuplicateStringError);
    l.SetDuplicates(DuplicatesPolicy::Accept);
    l.Add("bravo");
    EXPECT_EQ(l.Count(), 5);
    int at = -1;
    EXPECT_TRUE(l.Find("CHARLIE", at));
    EXPECT_EQ(l[at], "charlie");
    EXPECT_FALSE(l.Find("beta", at));
    EXPECT_EQ(at, 1);  // where it would go
}

TEST(StringList, TextUsesCrLfAndSplitsEveryLineEnd)
{
    StringList l;
    l.SetText("one\r\ntwo\nthree\rfour");
    EXPECT_EQ(l.Lines(), QStringList({"one", "two", "three", "four"}));
    // The last line gets a CR LF too, although the input ended without one.
    EXPECT_EQ(l.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
    // CR LF counts as one line end, and the one that closes the text does not start another, empty
    // line.
    l.SetText("a\r\n\r\nb\r\n");
    EXPECT_EQ(l.Lines(), QStringList({"a", "", "b"}));
    l.SetText("");
    EXPECT_EQ(l.Count(), 0);
}

struct CommaCase {
    const char* text;
    QStringList items;
};

class CommaText : public ::testing::TestWithParam<CommaCase> {};

TEST_P(CommaText, Parses)
{
    StringList l;
    l.SetCommaText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(l.Lines(), GetParam().items) << GetParam().text;
}

// Blanks around a comma add no items, but a comma with nothing after it does: "a," gives two items
// and the empty text none.
INSTANTIATE_TEST_SUITE_P(
    StringList, CommaText,
    ::testing::Values(CommaCase{"a,b,c", {"a", "b", "c"}},
                      CommaCase{" a , b ", {"a", "b"}},
                      CommaCase{"a b", {"a", "b"}},  // a blank separates as a comma does
                      CommaCase{"\"a b\",c", {"a b", "c"}},
                      CommaCase{"\"say \"\"hi\"\"\"", {"say \"hi\""}},
                      CommaCase{"a,,b", {"a", "", "b"}},
                      CommaCase{"a,", {"a", ""}},
                      CommaCase{"", {}},
                      CommaCase{"1,2,3", {"1", "2", "3"}}));

TEST(StringList, CommaTextQuotesWhatNeedsIt)
{
    StringList l{"plain", "two words", "a,b", "say \"x\"", ""};
    // Quotes inside an item are doubled, and an empty item is written as a pair of quotes.
    EXPECT_EQ(l.CommaText(), "plain,\"two words\",\"a,b\",\"say \"\"x\"\"\",\"\"");
    StringList back;
    back.SetCommaText(l.CommaText());
    EXPECT_EQ(back, l);
}

TEST(StringList, LoadsUtf8AndEightBitFilesAndSavesWithCrLf)
{
    pravel::test::TempProgramFolder folder;
    folder.Write("utf8.txt", "Zürich=1\nZone=2\n");
    folder.Write("cp1252.txt", "Z\xFCrich=1\r\n");
    StringList l;
    ASSERT_TRUE(l.LoadFromFile(folder.File("utf8.txt")));
    // Ignoring letter case covers letters beyond ASCII as well.
    EXPECT_EQ(l.Values(QString::fromUtf8("zürich")), "1");
    ASSERT_TRUE(l.LoadFromFile(folder.File("cp1252.txt")));
    EXPECT_EQ(l[0], QString::fromUtf8("Zürich=1"));
    EXPECT_FALSE(l.LoadFromFile(folder.File("missing.txt")));
    EXPECT_EQ(l.Count(), 1);  // left as it was

    ASSERT_TRUE(l.SaveToFile(folder.File("out.txt")));
    // The list came from a code page 1252 file but is saved as UTF-8, without a mark.
    EXPECT_EQ(folder.Read("out.txt"), QByteArray("Z\xC3\xBCrich=1\r\n"));
    // A save that the full disk cuts short keeps the file that was there.
    l.Add(QString(100, QLatin1Char('z')));
    {
        // The file holds 11 bytes and the longer list needs 113, well past the limit of 20.
        pravel::test::FileSizeLimit full(20);
        EXPECT_FALSE(l.SaveToFile(folder.File("out.txt")));
    }
    EXPECT_EQ(folder.Read("out.txt"), QByteArray("Z\xC3\xBCrich=1\r\n"));
}

}  // namespace
