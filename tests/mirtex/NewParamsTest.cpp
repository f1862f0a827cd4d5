// The names and value notes that the versions between two knots add.

#include "tests/mirtex/MirtexFixtures.h"

#include "mirtex/Mirtex.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pravel::test;

namespace {

ConvFolder knotFolder()
{
    // Each pair of neighbouring knots has a step file, so a chain leads from 21300 over 21305 to
    // 21400. No default files are written, as these tests convert no image.
    ConvFolder folder;
    folder.Knots({"21300", "21305", "21400"});
    folder.Step("21300", "21305");
    folder.Step("21305", "21400");
    return folder;
}

// The text and the length the call returns, after a check has chosen the folder.
std::pair<int, std::string> newParams(const ConvFolder& folder, const char* source, const char* target)
{
    // _GetNewParams takes no folder, so this check, from a version to itself, is made just to
    // select one. It must come before the call below.
    Check(folder.Name(), "S2.13", "S2.13");
    char* text = nullptr;
    const int length = _GetNewParams(source, target, &text);
    if (!text)
        return {length, "<none>"};
    // The returned length counts the closing zero, so an empty text has length 1.
    EXPECT_EQ(length, int(std::strlen(text)) + 1);
    return {length, text};
}

TEST(MirtexNewParams, CutsTheStretchBetweenTheKnotsAndSortsTheNewNames)
{
    // In the second case Zone under S213 and zone under S21305 differ in case only: one line
    // remains, in the first spelling, and Area sorts before it.
    const struct {
        const char* what;
        const char* file;
        const char* source;
        const char* target;
        const char* text;
    } cases[] = {
        {"names sorted without regard to case", "S213\nNew Parameter\nB\na\nNew Parameter Value\nnote\nS214\nNew Parameter\nlater\n",
         "S2.13", "S2.14", "New Parameter\r\na\r\nB\r\nNew Parameter Value\r\nnote\r\n"},
        {"a name of two versions once", "S213\r\nNew Parameter\r\nZone\r\nS21305\r\nNew Parameter\r\nzone\r\nArea\r\nS214\r\n",
         "S2.13", "S2.14", "New Parameter\r\nArea\r\nZone\r\n"},
        {"lines with a capital S are markers", "S213\nNew Parameter\nSiren\nsmoke\nNew Parameter Value\nSet once\nstays\nS214\n",
         "S2.13", "S2.14", "New Parameter\r\nsmoke\r\nNew Parameter Value\r\nstays\r\n"},
        {"no source marker keeps the start", "intro\nNew Parameter\nA1\nS214\nNew Parameter\nA2\n", "S2.13", "S2.14",
         "New Parameter\r\nA1\r\nintro\r\n"},
        {"no target marker keeps the end", "S213\nNew Parameter Value\nlast note", "S2.13", "S2.14",
         "New Parameter Value\r\nlast note\r\n"},
        {"a knot with a build keeps its digits", "S213\nold\ns21305\nnew\nS214\n", "S2.13.05", "S2.14", "new\r\n"},
        {"a source above the target runs to the end", "S213\nNew Parameter\nX\nS214\nNew Parameter\nY\n", "S2.14", "S2.13",
         "New Parameter\r\nX\r\nY\r\n"},
        {"down within one knot", "S213\nNew Parameter\nX\n", "S2.13.09", "S2.13.06", "New Parameter\r\nX\r\n"},
        {"nothing in the stretch", "S213\nS214\n", "S2.13", "S2.14", ""},
        {"empty file", "", "S2.13", "S2.14", ""},
        {"no chain", "S213\nnote\n", "2.13", "S2.14", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps the text file of one case away from the next.
        const ConvFolder folder = knotFolder();
        folder.Write("NewPars.txt", c.file);
        EXPECT_EQ(newParams(folder, c.source, c.target).second, c.text);
    }
}

TEST(MirtexNewParams, WithoutTheFileTheTextIsEmpty)
{
    const ConvFolder folder = knotFolder();
    EXPECT_EQ(newParams(folder, "S2.13", "S2.14"), (std::pair<int, std::string>{1, ""}));
    // The folder chosen by the line above is still in use; without a place for the text the call
    // returns 0 rather than the 1 of an empty text.
    EXPECT_EQ(_GetNewParams("S2.13", "S2.14", nullptr), 0);
}

}  // namespace
