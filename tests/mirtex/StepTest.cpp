// One conversion step: byte blocks and bit fields moved into the default image of the version
// the step reaches, forwards and backwards.

#include "tests/mirtex/MirtexFixtures.h"

#include "mirtex/Mirtex.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>
#include <QStringList>

using namespace pravel::test;

namespace {

constexpr int kImageSize = 500;  // the image of panel type 2
constexpr char kLowFill = char(0x96);
constexpr char kHighFill = char(0x41);

QByteArray sourceImage(int size = kImageSize)
{
    QByteArray image(size, char(0));
    for (int i = 0; i < size; ++i)
        image[i] = char(i);
    image[50] = char(0x2A);  // bits 4-5: 10, low nibble 1010
    image[70] = char(0x5C);  // bits 2-3: 11, low nibble 1100
    return image;
}

// The bytes in which two images of one size differ, as "offset: got != wanted".
QStringList differences(const QByteArray& got, const QByteArray& wanted)
{
    QStringList out;
    for (int i = 0; i < got.size() && i < wanted.size(); ++i)
        if (got[i] != wanted[i])
            out.append(QString("%1: %2 != %3").arg(i).arg(quint8(got[i]), 2, 16, QChar('0')).arg(quint8(wanted[i]), 2, 16, QChar('0')));
    return out;
}

// Knots 20000 and 21100 with one step file between them.
ConvFolder stepFolder(const QByteArray& sections)
{
    ConvFolder folder;
    folder.Knots({"20000", "21100"});
    folder.Default("20000", QByteArray(kImageSize, kLowFill), 2);
    folder.Default("21100", QByteArray(kImageSize, kHighFill), 2);
    folder.Step("20000", "21100", sections);
    return folder;
}

struct StepCase {
    const char* what;
    QByteArray sections;
    bool backward;
    QList<QPair<int, int>> changed;  // offset and value; every other byte is the default's
};

TEST(MirtexStep, MovesBytesAndBitFieldsIntoTheDefaultImage)
{
    const StepCase cases[] = {
        {"bytes", "[120]\nAddress=130\nSize=4\n", false, {{130, 120}, {131, 121}, {132, 122}, {133, 123}}},
        {"bytes backwards", "[120]\nAddress=130\nSize=4\n", true, {{120, 130}, {121, 131}, {122, 132}, {123, 133}}},
        // Bits 4-5 of 0x2A (10) into bits 2-3 of 0x41.
        {"moved bit field", "[50]\nAddress=70\nMask=0x30\nMaskOut=0x0C\n", false, {{70, 0x49}}},
        // Bits 2-3 of 0x5C (11) back into bits 4-5 of 0x96.
        {"moved bit field backwards", "[50]\nAddress=70\nMask=0x30\nMaskOut=0x0C\n", true, {{50, 0xB6}}},
        {"bit field in place", "[50]\nAddress=70\nMask=$0F\n", false, {{70, 0x4A}}},
        {"bit field in place backwards", "[50]\nAddress=70\nMask=$0F\n", true, {{50, 0x9C}}},
        // A four-bit field into two bits: the upper two bits are cut off, not spilled into bit 7.
        {"wider field into narrower bits", "[50]\nAddress=70\nMask=0x0F\nMaskOut=0x30\n", false, {{70, 0x61}}},
        {"two sections from one offset", "[200#a]\nAddress=10\nSize=1\n[200#b]\nAddress=11\nSize=1\n", false,
         {{10, 200}, {11, 200}}},
        {"hexadecimal, blanks and letter case", "; moved\n[ 0x64 ]\nADDRESS = $6E\nsize=  0x2\n", false,
         {{110, 100}, {111, 101}}},
        {"first of repeated keys", "[120]\nAddress=130\naddress=140\nSize=1\n", false, {{130, 120}}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ConvFolder folder = stepFolder(c.sections);
        const ConvertOutcome out = c.backward ? Convert(folder.Name(), sourceImage(), "S2.11", "S2.00")
                                              : Convert(folder.Name(), sourceImage(), "S2.00", "S2.11");
        ASSERT_EQ(out.result, 0);
        QByteArray expected(kImageSize, c.backward ? kLowFill : kHighFill);
        for (const auto& [offset, value] : c.changed)
            expected[offset] = char(value);
        ASSERT_EQ(out.image.size(), kImageSize);
        EXPECT_EQ(differences(out.image, expected), QStringList());
    }
}

TEST(MirtexStep, AnyFaultySectionFailsTheWholeStep)
{
    // A section that is no transfer marks a damaged step file; one that names places outside
    // the images marks a step file that does not fit them.
    constexpr int32_t damaged = mirtex::kConvertStepDamaged;
    constexpr int32_t outside = mirtex::kConvertStepFailed;
    const struct {
        const char* what;
        QByteArray sections;
        int32_t result;
    } cases[] = {
        {"no sections", "; nothing to move\n", damaged},
        {"no Address", "[120]\nSize=4\n", damaged},
        {"Address of -1", "[120]\nAddress=-1\nSize=4\n", damaged},
        {"no Size and no Mask", "[120]\nAddress=130\n", damaged},
        {"Mask without low bits", "[120]\nAddress=130\nMask=0x100\n", damaged},
        {"source range beyond the image", "[498]\nAddress=10\nSize=4\n", outside},
        {"destination beyond the default image", "[10]\nAddress=498\nSize=4\n", outside},
        {"negative size", "[10]\nAddress=20\nSize=-1\n", damaged},
        {"negative offset", "[-5]\nAddress=20\nSize=1\n", outside},
        {"offset of -1", "[-1#x]\nAddress=20\nSize=1\n", damaged},
        {"offset that is no number", "[abc]\nAddress=20\nSize=1\n", damaged},
        {"nothing before the #", "[#1]\nAddress=20\nSize=1\n", damaged},
        {"bit field beyond the image", "[500]\nAddress=20\nMask=1\n", outside},
        {"a good section, then a bad one", "[10]\nAddress=20\nSize=1\n[11]\nSize=1\n", damaged},
        // Read as 0 they would turn a byte copy into a bit-field transfer, or move bits elsewhere.
        {"Size that is no number", "[50]\nAddress=70\nSize=four\nMask=0x0F\n", damaged},
        {"empty Size", "[50]\nAddress=70\nSize=\nMask=0x0F\n", damaged},
        {"MaskOut that is no number", "[50]\nAddress=70\nMask=0x30\nMaskOut=0x0G\n", damaged},
        {"text that is no settings file", "\x7f\x01 garbage \xfe\n", damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ConvFolder folder = stepFolder(c.sections);
        EXPECT_EQ(Convert(folder.Name(), sourceImage(), "S2.00", "S2.11").result, c.result);
    }
}

TEST(MirtexStep, ImageSizeAgainstTheDefaultImage)
{
    const ConvFolder folder = stepFolder("[120]\nAddress=130\nSize=4\n");
    EXPECT_EQ(Convert(folder.Name(), sourceImage(kImageSize - 1), "S2.00", "S2.11").result,
              mirtex::kConvertStepFailed);

    // Bytes behind the default image keep the source's values, and the size stays the input's.
    const QByteArray longer = sourceImage(kImageSize + 100);
    const ConvertOutcome out = Convert(folder.Name(), longer, "S2.00", "S2.11");
    ASSERT_EQ(out.result, 0);
    ASSERT_EQ(out.image.size(), kImageSize + 100);
    EXPECT_EQ(out.image.mid(kImageSize), longer.mid(kImageSize));
    EXPECT_EQ(out.image.at(130), char(120));
    EXPECT_EQ(out.image.at(0), kHighFill);
}

}  // namespace
