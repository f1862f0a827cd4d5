// Which steps a conversion runs, what the check reports and writes back.

#include "tests/mirtex/MirtexFixtures.h"

#include "mirtex/Mirtex.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <cctype>

using namespace pravel::test;

namespace {

// A key reads as one digit, two digits, two digits, so 21400 is version S2.14.00. The keys stand
// in rising order, which Check demands of a list, and a step is named by the two keys it joins, as
// in 21100to21400.
const QStringList kKnots = {"20000", "21100", "21300", "21400"};

// Every knot's default image is filled with its own byte, so the image after a step shows
// which default file the step used.
void addDefaults(const ConvFolder& folder)
{
    // The four fills differ from one another and from the 0x5A and zero bytes of sourceImage, so a
    // byte of a result can be traced to one file.
    folder.Default("20000", char(0x20));
    folder.Default("21100", char(0x11));
    folder.Default("21300", char(0x13));
    folder.Default("21400", char(0x14));
}

QByteArray sourceImage()
{
    // The steps written here carry byte 0 over. No default image holds 0x5A, so finding it there
    // after a step means that it came from the source.
    QByteArray image(4096, char(0));
    image[0] = char(0x5A);
    return image;
}

// The text in what becomes the test name, so two rows must still differ once spaces and signs have
// turned into underscores. The flag converts stands last so that a row can leave it out.
struct PathCase {
    const char* what;
    QStringList steps;
    const char* source;
    const char* target;
    int result;
    // The caller's buffer after Check. The text stays as typed when the chain ends on the target's
    // version or no chain is found; otherwise the reached knot replaces it, as S2.14.00 does for
    // S2.20.
    const char* reached;
    QStringList calls;  // step name, then the fill byte of the default the step used
    // The conversion dialog converts nothing when the check reached a knot below the source.
    bool converts = true;
};

class ConversionChain : public ::testing::TestWithParam<PathCase> {
protected:
    InstalledHook hook;
};

TEST_P(ConversionChain, RunsTheStepsOfTheLongestPathWithTheRightDefaults)
{
    const PathCase& c = GetParam();
    ConvFolder folder;
    folder.Knots(kKnots, "21400");
    addDefaults(folder);
    // The name is cut at "to": 21100to21400 gives the knots 21100 and 21400.
    for (const QString& step : c.steps)
        folder.Step(step.section("to", 0, 0), step.section("to", 1, 1));

    const CheckOutcome check = Check(folder.Name(), c.source, c.target);
    EXPECT_EQ(check.result, c.result);
    EXPECT_EQ(check.target, c.reached);
    EXPECT_TRUE(check.bufferIntact);
    // The result and the buffer text are all there is to compare for these rows, so they end
    // before the conversion.
    if (c.result != 0 || !c.converts)
        return;

    const ConvertOutcome converted = Convert(folder.Name(), sourceImage(), c.source, c.target);
    ASSERT_EQ(converted.result, 0);
    ASSERT_EQ(converted.image.size(), 4096);
    QStringList calls;
    // A call line has five fields parted by spaces. Field 0 names the step and field 4 is the last
    // byte of the image after it, which the step leaves at the default's fill. A line for
    // 2110021400 that ends in 14 becomes 2110021400:14.
    for (const QString& line : hook.Calls())
        calls.append(line.section(' ', 0, 0) + ":" + line.section(' ', 4, 4));
    EXPECT_EQ(calls, c.calls);
    // With no step the result must equal the source in every byte, the zeros included; no default
    // image may show through.
    if (c.calls.isEmpty())
        EXPECT_EQ(converted.image, sourceImage());
    else
        EXPECT_EQ(converted.image[0], char(0x5A)) << "the step copies byte 0 along";
}

// Going up, a step uses the default of its upper knot; going down, the same step files run in
// reverse order with the default of their lower knot, so 2130021400 fills with 14 upwards and 13
// downwards. A target between two knots ends at the knot below it: S2.12 gives S2.11.00. Where a
// direct step and two short ones lead to the same knot, the direct one runs.
INSTANTIATE_TEST_SUITE_P(
    Mirtex, ConversionChain,
    ::testing::Values(
        PathCase{"one long step", {"21100to21400"}, "S2.11.05", "S2.14", 0, "S2.14", {"2110021400:14"}},
        PathCase{"two short steps", {"21100to21300", "21300to21400"}, "S2.11.05", "S2.14", 0, "S2.14",
                 {"2110021300:13", "2130021400:14"}},
        PathCase{"the longest step wins", {"21100to21300", "21300to21400", "21100to21400"}, "S2.11.05", "S2.14", 0,
                 "S2.14", {"2110021400:14"}},
        PathCase{"no path", {"20000to21100"}, "S2.11.05", "S2.14", mirtex::kCheckNoChain, "S2.14", {}},
        PathCase{"source below the first knot", {"20000to21100"}, "S1.00", "S2.11", 0, "S2.11", {"2000021100:11"}},
        PathCase{"target above the last knot", {"21300to21400"}, "S2.13", "S2.20", 0, "S2.14.00",
                 {"2130021400:14"}},
        PathCase{"target between two knots", {}, "S2.13.00", "S2.13.80", 0, "S2.13.00", {}},
        PathCase{"no knot between source and target", {}, "S2.13.05", "S2.13.09", 0, "S2.00.00", {}, false},
        PathCase{"down over three steps", {"20000to21100", "21100to21300", "21300to21400"}, "S2.14", "S2.00", 0,
                 "S2.00", {"2130021400:13", "2110021300:11", "2000021100:20"}},
        PathCase{"down to a version between two knots", {"21100to21300", "21300to21400"}, "S2.14", "S2.12", 0,
                 "S2.11.00", {"2130021400:13", "2110021300:11"}},
        PathCase{"down within one knot", {}, "S2.13.09", "S2.13", 0, "S2.13", {}}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
        // googletest takes only letters, digits and underscores in these names, so "one long step"
        // becomes one_long_step. The cast is needed because isalnum is undefined for a negative
        // char.
        std::string name;
        for (const char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

struct CheckCase {
    const char* what;
    QStringList knots;
    const char* source;
    const char* target;
    int result;
    const char* written;
};

TEST(MirtexCheck, RefusesWhatIsNoVersionOrNoChainAndLeavesTheTargetText)
{
    // An unreadable target has a result of its own, while an unreadable source counts as no chain.
    // In the two cases with 2X100 the scan gets as far as that entry: in the first it lies between
    // source and target, in the second no knot above S2.20 stops the scan before it.
    const CheckCase cases[] = {
        {"target without S", kKnots, "S2.11", "2.14", mirtex::kCheckNotAVersion, "2.14"},
        {"empty target", kKnots, "S2.11", "", mirtex::kCheckNotAVersion, ""},
        {"hexadecimal letter in the target", kKnots, "S2.11", "S2.1A.05", mirtex::kCheckNotAVersion, "S2.1A.05"},
        {"target of zero", kKnots, "S2.11", "S0.00", mirtex::kCheckNotAVersion, "S0.00"},
        {"source that is no number", kKnots, "SZ.00", "S2.14", mirtex::kCheckNoChain, "S2.14"},
        {"source without S", kKnots, "2.11", "S2.14", mirtex::kCheckNoChain, "S2.14"},
        {"knots out of order", {"20000", "21300", "21100", "21400"}, "S2.13", "S2.14", mirtex::kCheckNoChain, "S2.14"},
        {"knot that is no number within the range", {"20000", "2X100", "21400"}, "S2.00", "S2.14",
         mirtex::kCheckNoChain, "S2.14"},
        {"knot that is no number before the range", {"Comment", "20000", "21400"}, "S2.00", "S2.14",
         mirtex::kCheckNoChain, "S2.14"},
        {"knot that is no number after every knot in order", {"20000", "21400", "2X100"}, "S2.00", "S2.20",
         mirtex::kCheckNoChain, "S2.20"},
        {"no knots", {}, "S2.11", "S2.14", mirtex::kCheckNoChain, "S2.14"},
        // S2.00.0000 would not fit the caller's 10 bytes.
        {"reached key too long for the buffer", {"2000000", "2140000"}, "S2.00", "S2.14", mirtex::kCheckNoChain,
         "S2.14"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        ConvFolder folder;
        folder.Knots(c.knots, "21400");
        const CheckOutcome out = Check(folder.Name(), c.source, c.target);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.target, c.written);
        // The folder does name 21400 as its highest version, so -1 means that the failed check
        // passed nothing on.
        EXPECT_EQ(out.maxKnown, -1) << "the highest version is told only on success";
        EXPECT_TRUE(out.bufferIntact);
    }
}

TEST(MirtexCheck, AKnotThatTheScanNeverReachesIsNoReasonToFail)
{
    ConvFolder folder;
    // The scan stops at 21400, the first knot above the target.
    folder.Knots({"20000", "21100", "21400", "Comment"});
    folder.Step("20000", "21100");
    addDefaults(folder);
    const CheckOutcome out = Check(folder.Name(), "S2.00", "S2.11");
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.target, "S2.11");
    EXPECT_EQ(Convert(folder.Name(), sourceImage(), "S2.00", "S2.11").result, 0);

    // Knots out of order fail every check, also one whose range lies before them.
    folder.Knots({"20000", "21100", "21400", "21300"});
    // The range ends at 21100, well before the misplaced 21300. Order is thus judged over the
    // whole list, unlike the unreadable entry above, which matters only if the scan comes to it.
    EXPECT_EQ(Check(folder.Name(), "S2.00", "S2.11").result, mirtex::kCheckNoChain);
}

TEST(MirtexCheck, WithoutItsConfigurationTheFolderHasNoChain)
{
    ConvFolder folder;
    EXPECT_EQ(Check(folder.Name(), "S2.11", "S2.14").result, mirtex::kCheckNoChain);
}

TEST(MirtexCheck, ReportsMissingAndDamagedDefaultFilesWithTheReachedVersion)
{
    ConvFolder folder;
    folder.Knots(kKnots, "21400");
    folder.Step("21100", "21300");
    folder.Step("21300", "21400");
    addDefaults(folder);
    // The way up from 21100 needs the defaults of 21300 and 21400, and both are still good here.
    // This makes sure that the later failures come from the files changed below.
    EXPECT_EQ(Check(folder.Name(), "S2.11", "S2.20").result, 0);

    folder.Write("21400Def.zqe", "not a parameter file at all");
    testing::internal::CaptureStderr();
    const CheckOutcome damaged = Check(folder.Name(), "S2.11", "S2.20");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Wrong File Format"), std::string::npos);
    EXPECT_EQ(damaged.result, mirtex::kCheckDefaultFileInvalid);
    EXPECT_EQ(damaged.target, "S2.14.00");

    folder.Remove("21300Def.zqe");
    // The file of 21400 is still damaged, yet the missing file of 21300 is what gets reported. The
    // reached knot is written to the buffer in both failures.
    const CheckOutcome missing = Check(folder.Name(), "S2.11", "S2.20");
    EXPECT_EQ(missing.result, mirtex::kCheckDefaultFileMissing);
    EXPECT_EQ(missing.target, "S2.14.00");
}

TEST(MirtexCheck, TellsTheHighestKnownVersionAsANumber)
{
    // The digits are read as hexadecimal, and a short text is filled up with zeros on the right to
    // five digits: 214 becomes 0x21400. Letters are allowed here, as in 2140A, though a target
    // version with one is refused. A missing or unreadable entry gives 0 and does not fail the
    // check.
    const struct {
        const char* written;
        int expected;
    } cases[] = {{"214", 0x21400}, {"21400", 0x21400}, {"2140A", 0x2140A}, {"none", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written ? c.written : "missing");
        ConvFolder folder;
        folder.Knots(kKnots, c.written ? QString(c.written) : QString());
        // Source and target are the same knot, so the check succeeds without step or default
        // files, and only a successful check tells the number.
        EXPECT_EQ(Check(folder.Name(), "S2.11", "S2.11").maxKnown, c.expected);
    }
}

TEST(MirtexCheck, FindsTheFolderBesideTheProgramAndItsFilesWhateverTheirLetterCase)
{
    ConvFolder folder(QCoreApplication::applicationDirPath() + "/ConvCase-XXXXXX");
    // File name, section names and key are all written in another letter case than in the other
    // tests.
    folder.Write("MIRTEX.INI", "[knots list]\n21100=1\n21400=1\n[CONFIGURATION]\nmaxknownver=214\n");
    folder.Step("21100", "21400");
    QDir(folder.Path()).rename("21100to21400.ini", "21100TO21400.INI");
    folder.Default("21400", char(0x14));
    QDir(folder.Path()).rename("21400Def.zqe", "21400DEF.zqe");

    // The relative name the program passes, in another letter case than on disk.
    QByteArray name = QDir(folder.Path()).dirName().toLatin1();
    // Swapping the case of each letter makes sure that the name differs from the one on disk,
    // whatever letters the temporary name was given.
    for (char& c : name)
        c = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
    const CheckOutcome found = Check(name, "S2.11", "S2.14");
    EXPECT_EQ(found.result, 0);
    EXPECT_EQ(found.maxKnown, 0x21400);
    const ConvertOutcome converted = Convert(name, QByteArray(4096, char(7)), "S2.11", "S2.14");
    EXPECT_EQ(converted.result, 0);
    // The input is all 7, so 0x14 can only come from the renamed default file.
    EXPECT_EQ(converted.image.at(1), char(0x14));
    // A name that begins with a separator lies there too.
    EXPECT_EQ(Check("/" + name, "S2.11", "S2.14").result, 0);
}

}  // namespace
