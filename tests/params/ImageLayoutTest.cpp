/*
 * Checks the size and start address that a panel type gives a data block, and the parsing of
 * "first-last" range lines. Both tests run tables of cases, with starting values chosen so that an
 * untouched result can be told from a set one.
 */
#include "ParamsFixture.h"

#include "params/HoleRanges.h"
#include "params/ImageLayout.h"

#include <gtest/gtest.h>

using namespace pravel;

namespace {

// For type 6 the number can set the size: 4090 and 3168 are taken as they are, while 5 gives 4096.
// Types 0, 13 and 16 give size 0 and leave the address alone.
TEST(ImageLayout, SizesAndAddressesByPanelType)
{
    struct Case {
        int type;
        int number;
        int size;
        const char* address;  // after a layout from "keep"
    } cases[] = {
        {1, 3, 118, "0"},        {2, 0, 500, "0xB600"}, {3, 0, 500, "0xB600"}, {4, 0, 138, "0"},
        {5, 0, 500, "0xB600"},   {6, 4090, 4090, "0"},  {6, 3168, 3168, "0"},  {6, 5, 4096, "0"},
        {7, 0, 189, "0"},        {8, 0, 158, "0"},      {9, 0, 158, "0"},      {10, 0, 4096, "0"},
        {11, 0, 4096, "0"},      {12, 0, 500, "0xB600"}, {14, 0, 742, "0xB600"}, {15, 0, 4096, "0"},
        {13, 7, 0, "keep"},      {0, 0, 0, "keep"},     {16, 0, 0, "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(CPBlockSize(c.type, c.number), c.size);
        TDataInfo block;
        block.SetAddress("keep");
        // Ten bytes match no expected size, so the layout must really resize the block.
        block.Allocate(10, 'z');
        SetParDataLayout(block, c.type, c.number);
        EXPECT_EQ(block.Address(), c.address);
        EXPECT_EQ(block.Length(), c.size);
        EXPECT_EQ(block.ByteCount(), c.size);
    }
}

TEST(ImageLayout, RangeLinesReadWithOrWithoutLeadingZeros)
{
    struct Case {
        const char* line;
        bool ok;
        int first, last;
    } cases[] = {{"54-57", true, 54, 57},  {"0054-0057", true, 54, 57}, {" 3-3 ", true, 3, 3},
                 {"57-54", false, 0, 0},   {"54", false, 0, 0},         {"a-b", false, 0, 0},
                 {"-1-5", false, 0, 0},    {"", false, 0, 0}};
    for (const Case& c : cases) {
        // A refused line must leave both ends at 0, even "57-54", whose numbers can be read.
        int first = 0, last = 0;
        EXPECT_EQ(ParseRangeLine(c.line, first, last), c.ok) << c.line;
        EXPECT_EQ(first, c.first) << c.line;
        EXPECT_EQ(last, c.last) << c.line;
    }
    EXPECT_TRUE(RangeList().Built());
    EXPECT_FALSE(RangeList::Failed("no map").Built());
}

}  // namespace
