// The conversion calls on buffers and files, the parameter files they read and write, the hook
// library, and what the library shows of itself.

#include "tests/mirtex/MirtexFixtures.h"

#include "mirtex/Mirtex.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <optional>
#include <utility>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pravel::test;

namespace {

// Knots 21300 and 21400 with one step that moves bytes 0 to 15 to 100 to 115.
ConvFolder stepFolder()
{
    // A step starts from the target's default image and then copies ranges into it. The section
    // name is the offset in the old image, Address the offset in the new one. Byte 0 of a result
    // is therefore 0x14, and the old byte 0 is found at 100.
    ConvFolder folder;
    folder.Knots({"21300", "21400"}, "21400");
    folder.Default("21300", char(0x13));
    folder.Default("21400", char(0x14));
    folder.Step("21300", "21400", "[0]\nAddress=100\nSize=16\n");
    return folder;
}

QByteArray pattern(int size)
{
    QByteArray image(size, char(0));
    // The values run 3, 10, 17, 24 and so on, cut to one byte. As 7 is odd, they repeat only after
    // 256 bytes, so a range copied from a slightly wrong offset does not compare equal.
    for (int i = 0; i < size; ++i)
        image[i] = char(i * 7 + 3);
    return image;
}

TEST(MirtexBuffer, AChainWithoutStepsGivesAnExactCopy)
{
    ConvFolder folder;
    // No default file is written and the image has 3168 bytes. Both are fine because no knot lies
    // between the two versions, so no step runs that would need a default image.
    folder.Knots({"21300", "21400"});
    const QByteArray image = pattern(3168);
    const ConvertOutcome out = Convert(folder.Name(), image, "S2.13.05", "S2.13.09");
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(out.image, image);
}

TEST(MirtexBuffer, HandsOutItsOwnBlockUntilTheNextCallAndLeavesTheInputAlone)
{
    const ConvFolder folder = stepFolder();
    // _Mirtex_BufToBuf has no parameter for the folder and works with the one given to the last
    // Check, so this call has to come first.
    ASSERT_EQ(Check(folder.Name(), "S2.13", "S2.14").result, 0);
    const QByteArray input = pattern(4096);
    const QByteArray keep = input;
    unsigned char* first = nullptr;
    int32_t size = 0;
    ASSERT_EQ(_Mirtex_BufToBuf(reinterpret_cast<const unsigned char*>(input.constData()), 4096, &first, &size,
                               "S2.13", "S2.14"), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(size, 4096);
    EXPECT_EQ(input, keep);
    // This constructor copies the bytes, which the comparison at the end needs, since the next
    // conversion frees the block behind first.
    const QByteArray firstCopy(reinterpret_cast<const char*>(first), size);
    EXPECT_EQ(firstCopy.mid(100, 16), input.left(16));
    // Byte 0 lies outside the moved range and so shows the default's fill.
    EXPECT_EQ(firstCopy.at(0), char(0x14));

    // The second call frees the first block (the leak checker holds it to that) and hands out
    // a new one.
    unsigned char* second = nullptr;
    ASSERT_EQ(_Mirtex_BufToBuf(reinterpret_cast<const unsigned char*>(input.constData()), 4096, &second, &size,
                               "S2.13", "S2.14"), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(second), size), firstCopy);
}

TEST(MirtexBuffer, RefusesWhatItCannotConvert)
{
    const ConvFolder folder = stepFolder();
    // The folder is in order and a check has passed, so each refusal below comes from the one
    // argument that was changed.
    ASSERT_EQ(Check(folder.Name(), "S2.13", "S2.14").result, 0);
    const QByteArray input = pattern(4096);
    const auto* data = reinterpret_cast<const unsigned char*>(input.constData());
    unsigned char* result = nullptr;
    int32_t size = 0;
    // A version that cannot be read is a failed check, and so are the two null versions further
    // down. A negative size, a null input or a null result pointer refuses the call itself.
    EXPECT_EQ(_Mirtex_BufToBuf(data, 4096, &result, &size, "S2.13", "2.14"), mirtex::kConvertCheckFailed);
    EXPECT_EQ(_Mirtex_BufToBuf(data, -1, &result, &size, "S2.13", "S2.14"), mirtex::kCallRefused);
    EXPECT_EQ(_Mirtex_BufToBuf(nullptr, 4096, &result, &size, "S2.13", "S2.14"), mirtex::kCallRefused);
    EXPECT_EQ(_Mirtex_BufToBuf(data, 4096, nullptr, &size, "S2.13", "S2.14"), mirtex::kCallRefused);
    EXPECT_EQ(_Mirtex_BufToBuf(data, 4096, &result, &size, nullptr, nullptr), mirtex::kConvertCheckFailed);

    // The earlier Check passed with a good file. The conversion must notice the damage by itself
    // and not build on that result.
    folder.Write("21400Def.zqe", "damaged");
    testing::internal::CaptureStderr();
    EXPECT_EQ(_Mirtex_BufToBuf(data, 4096, &result, &size, "S2.13", "S2.14"), mirtex::kConvertCheckFailed);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Mirtex: Wrong File Format"), std::string::npos);
}

TEST(MirtexTextFiles, TakeEveryLineEnd)
{
    for (const QByteArray& eol : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
        // Line ends do not print, so a failure names them in hex, such as 0d0a.
        SCOPED_TRACE(eol.toHex().constData());
        // Every line is closed, the last one too, so that one file holds a single kind of line
        // end.
        const auto lines = [&eol](const QList<QByteArray>& list) { return list.join(eol) + eol; };
        ConvFolder folder;
        folder.Write("Mirtex.ini", lines({"[Knots List]", "21300=1", "21400=1", "", "[Configuration]", "MaxKnownVer=214"}));
        folder.Step("21300", "21400", lines({"; moved", "[0]", "Address=100", "Size=16"}));
        folder.Default("21300", char(0x13));
        folder.Default("21400", char(0x14));
        // The names between S213 and S214 are the ones new in the later version. They stand out of
        // order, B before a, to show that the list is sorted without regard to letter case, while
        // the headings keep their places.
        folder.Write("NewPars.txt", lines({"S213", "New Parameter", "B", "a", "New Parameter Value", "note", "S214"}));

        const CheckOutcome check = Check(folder.Name(), "S2.13", "S2.14");
        EXPECT_EQ(check.result, 0);
        EXPECT_EQ(check.maxKnown, 0x21400);
        const QByteArray image = pattern(4096);
        const ConvertOutcome out = Convert(folder.Name(), image, "S2.13", "S2.14");
        ASSERT_EQ(out.result, 0);
        EXPECT_EQ(out.image.mid(100, 16), image.left(16));
        char* text = nullptr;
        // This call takes no folder either and reads NewPars.txt from the one last checked.
        _GetNewParams("S2.13", "S2.14", &text);
        ASSERT_NE(text, nullptr);
        // The text handed out has CR LF line ends, whichever kind the file was written with.
        EXPECT_STREQ(text, "New Parameter\r\na\r\nB\r\nNew Parameter Value\r\nnote\r\n");
    }
}

// The conversion folder and the parameter files are kept apart, so a test can count or list what a
// conversion leaves beside its target. Since _Mirtex_FileToFile is not told the folder, each test
// runs Check before it calls convert.
class MirtexFile : public ::testing::Test {
protected:
    // The name is fixed, so a second call in the same test replaces the first source file.
    QString source(const ParamFileSpec& spec) const { return files.Write("source.zqe", BuildParamFile(spec)); }
    QString target() const { return files.Path() + "/target.zqe"; }
    int convert(const QString& from, const QString& to, const char* sourceVersion, const char* targetVersion)
    {
        // The encoded names are temporaries that live until the call returns, which is as long as
        // their pointers are needed here.
        return _Mirtex_FileToFile(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(),
                                  sourceVersion, targetVersion);
    }
    ParamFileSpec written() const
    {
        ParamFileSpec spec;
        // ASSERT_TRUE would not compile in a function that returns a value. After a failed parse
        // the test goes on with whatever spec then holds.
        EXPECT_TRUE(ParseParamFile(ReadFile(target()), spec));
        return spec;
    }

    ConvFolder folder = stepFolder();
    ConvFolder files;
};

TEST_F(MirtexFile, ConvertsTheImageAndWritesTheNewerLayoutWithSevenTexts)
{
    ParamFileSpec spec;
    spec.texts = HeaderTexts("S2.13.05");
    // The length is given because the text has a zero byte inside: 5 + 1 + 5 = 11. Without it the
    // text would end after NAMES.
    spec.texts << QByteArray("NAMES\0BLOCK", 11) << "TRUE" << "LOGRECORDS" << "01.02.2026 10:00" << "City\0Street\0Mail\0";
    spec.data = pattern(4096);
    ASSERT_EQ(Check(folder.Name(), "S2.13", "S2.14").result, 0);
    // Check was asked for S2.13 to S2.14, the conversion for two versions slightly above them. The
    // same step still applies, as 21400 is the one knot in between.
    ASSERT_EQ(convert(source(spec), target(), "S2.13.05", "S2.14.07"), 0);

    const ParamFileSpec out = written();
    EXPECT_EQ(out.lengthFields, 7);
    EXPECT_EQ(out.panelType, 10);
    EXPECT_EQ(out.head, "PASS01");
    // The caller's target version, not the knot the chain reached; no log and no address.
    QList<QByteArray> texts = spec.texts.mid(0, 7);
    texts[2] = "S2.14.07";
    EXPECT_EQ(out.texts, texts);
    EXPECT_EQ(out.data.mid(100, 16), spec.data.left(16));
    EXPECT_EQ(out.data.at(0), char(0x14));
    EXPECT_EQ(out.data.size(), 4096);
}

TEST_F(MirtexFile, ReadsTheOlderLayoutAndAnEmptyTextReplacesAnEarlierOne)
{
    ParamFileSpec older;
    older.older = true;
    older.panelType = 2;
    older.head = "OLD123";
    older.texts = HeaderTexts("S2.13");
    older.data = pattern(500);
    ConvFolder same;
    // A single knot with equal versions gives a chain without steps, so the test sees only the
    // reading and writing of the file, and 500 bytes need not match any default image.
    same.Knots({"21300"});
    ASSERT_EQ(Check(same.Name(), "S2.13", "S2.13").result, 0);
    ASSERT_EQ(convert(source(older), target(), "S2.13", "S2.13"), 0);
    ParamFileSpec out = written();
    EXPECT_EQ(out.panelType, 2);
    EXPECT_EQ(out.head, "OLD123");
    // The older file brings five texts. The two that the newer layout has beyond them are written
    // empty.
    EXPECT_EQ(out.texts, (QList<QByteArray>{"Customer A", "0123 456", "S2.13", "front door", "30", "", ""}));
    EXPECT_EQ(out.data, older.data);

    // Reading the written file again gives the same file; a comment now empty stays empty.
    ParamFileSpec again = out;
    // The target still holds "front door" from the first conversion, so an empty text in the
    // result shows that nothing of it was kept.
    again.texts[3].clear();
    const QString second = files.Write("second.zqe", BuildParamFile(again));
    ASSERT_EQ(convert(second, target(), "S2.13", "S2.13"), 0);
    out = written();
    EXPECT_EQ(out.texts[3], "");
    // With version and image unchanged, the output must match the built file byte for byte, so the
    // writer adds and reorders nothing.
    EXPECT_EQ(ReadFile(target()), BuildParamFile(again));
}

TEST_F(MirtexFile, ATypeSixFileForS501BecomesATypeTenFileForS101)
{
    ConvFolder types;
    types.Knots({"21400", "50100"});
    types.Step("21400", "50100", "[0]\nAddress=0\nSize=64\n");
    // Going up needs the default of the upper knot alone, so 21400 gets none.
    types.Default("50100", char(0x51));
    ParamFileSpec spec;
    spec.panelType = 6;
    spec.texts = HeaderTexts("S2.14");
    spec.data = pattern(4096);
    ASSERT_EQ(Check(types.Name(), "S2.14", "S5.01").result, 0);
    ASSERT_EQ(convert(source(spec), target(), "S2.14", "S5.01"), 0);
    const ParamFileSpec out = written();
    EXPECT_EQ(out.panelType, 10);
    // The file says S1.01 although the caller asked for S5.01. value gives an empty text if there
    // are too few, so a short list fails the comparison and does not end the test program.
    EXPECT_EQ(out.texts.value(2), "S1.01");
    EXPECT_EQ(out.data.left(64), spec.data.left(64));
    EXPECT_EQ(out.data.at(64), char(0x51));
}

TEST_F(MirtexFile, RefusesDamagedFilesWithAWrongFileFormatNote)
{
    ConvFolder same;
    // No step runs in this folder, so the refusals below can only come from reading the source
    // file.
    same.Knots({"21300"});
    ASSERT_EQ(Check(same.Name(), "S2.13", "S2.13").result, 0);
    const auto file = [](int fields, int type, int dataSize, const QByteArray& version = "S2.13") {
        ParamFileSpec spec;
        spec.lengthFields = fields;
        spec.panelType = type;
        spec.texts = HeaderTexts(version);
        spec.data = pattern(dataSize);
        return BuildParamFile(spec);
    };
    QByteArray negativeLength = file(7, 10, 4096);
    // The file begins with the negated field count and the type, 4 bytes each, and then the
    // lengths. Offset 12 is therefore the second length, which becomes -1.
    negativeLength.replace(8 + 4, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    // Fifty lengths near 2^31 whose sum would overflow 32 bits.
    QByteArray hugeLengths;
    for (const qint32 v : {-50, 10})
        hugeLengths += QByteArray(reinterpret_cast<const char*>(&v), 4);
    // Each length is 2147483647. Fifty of them make 107374182350, which wraps to -50 in 32 bits
    // and would then pass for a sum that fits the file.
    for (int i = 0; i < 50; ++i)
        hugeLengths += QByteArray("\xFF\xFF\xFF\x7F", 4);
    hugeLengths += QByteArray(4200, 'x');

    // Type 10 takes exactly 4096 bytes, so one byte less or more is refused. The three bytes are
    // the start of -10, whose four bytes in the file are F6 FF FF FF, so even the field count is
    // cut short.
    const struct {
        const char* what;
        QByteArray contents;
    } cases[] = {
        {"51 length fields", file(51, 10, 4096)},
        {"4 length fields", file(4, 10, 4096)},
        {"image a byte short", file(10, 10, 4095)},
        {"image a byte long", file(10, 10, 4097)},
        {"type 6 with 3200 bytes", file(10, 6, 3200)},
        {"type 8 with 158 bytes", file(10, 8, 158)},
        {"no version text", file(10, 10, 4096, "")},
        {"negative length", negativeLength},
        {"lengths beyond the file", hugeLengths},
        {"three bytes", "\xF6\xFF\xFF"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = files.Write("bad.zqe", c.contents);
        testing::internal::CaptureStderr();
        EXPECT_EQ(convert(path, target(), "S2.13", "S2.13"), mirtex::kConvertFileInvalid);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Wrong File Format"), std::string::npos);
        // No call in this test has succeeded so far, so a target file would be the work of a
        // refused conversion. The good files have to come after this loop because they do write
        // it.
        EXPECT_FALSE(QFile::exists(target()));
    }
    // The sizes that are right for their types.
    const std::pair<int, int> rightSizes[] = {{6, 3168}, {6, 4090}, {6, 4096}, {8, 154}, {4, 138}, {1, 4096}};
    for (const auto& [type, size] : rightSizes) {
        SCOPED_TRACE(type);
        EXPECT_EQ(convert(files.Write("good.zqe", file(10, type, size)), target(), "S2.13", "S2.13"), 0);
        EXPECT_EQ(written().data.size(), size);
    }
}

TEST_F(MirtexFile, ResultsForMissingNamesFilesAndFailedSteps)
{
    ParamFileSpec spec;
    spec.texts = HeaderTexts("S2.13");
    spec.data = pattern(4096);
    const QString from = source(spec);
    ASSERT_EQ(Check(folder.Name(), "S2.13", "S2.14").result, 0);
    // The source file is good here, so the letter in the target version alone makes the check
    // fail.
    EXPECT_EQ(convert(from, target(), "S2.13", "S2.1Z"), mirtex::kConvertCheckFailed);
    EXPECT_EQ(convert("", target(), "S2.13", "S2.14"), mirtex::kConvertNoSourceFile);
    EXPECT_EQ(convert(files.Path() + "/none.zqe", target(), "S2.13", "S2.14"), mirtex::kConvertNoSourceFile);
    EXPECT_EQ(convert(from, "", "S2.13", "S2.14"), mirtex::kConvertNoTargetName);
    EXPECT_EQ(convert(from, files.Path() + "/no/such/folder/t.zqe", "S2.13", "S2.14"),
              mirtex::kConvertTargetNotWritten);

    // 3168 bytes are a right size for type 6, so the file is read without complaint and the
    // failure comes only when the step runs.
    spec.data = pattern(3168);
    spec.panelType = 6;
    EXPECT_EQ(convert(source(spec), target(), "S2.13", "S2.14"), mirtex::kConvertStepFailed)
        << "an image shorter than the default image";
    EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(MirtexFile, AFailedWriteIsReportedAndLeavesTheOldTargetAsItWas)
{
    ParamFileSpec spec;
    spec.texts = HeaderTexts("S2.13");
    spec.data = pattern(4096);
    const QString from = source(spec);
    // The old target is written before the size limit is set, as the limit holds for the whole
    // process.
    files.Write("target.zqe", "the file that was there");
    const QByteArray old = ReadFile(target());
    ASSERT_EQ(Check(folder.Name(), "S2.13", "S2.14").result, 0);

    // A file size limit below the file's size makes the write fail as a full disk does.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process. When it is ignored, the write returns an error that
    // the library can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and compared only after limit and handler are restored, so that the
    // test's own output is not subject to them.
    const int result = convert(from, target(), "S2.13", "S2.14");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, mirtex::kConvertTargetNotWritten);
    EXPECT_EQ(ReadFile(target()), old);
    // The two files are source.zqe and target.zqe. Hidden files are counted too, since a temporary
    // file may have a name that begins with a dot.
    EXPECT_EQ(QDir(files.Path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no half-written file is left";
}

TEST_F(MirtexFile, WritesTheTargetItselfKeepingItsLinksOwnerAndRights)
{
    ParamFileSpec spec;
    spec.texts = HeaderTexts("S2.13");
    spec.data = pattern(4096);
    const QString from = source(spec);
    // 5000 bytes are more than the new file needs, so a write that does not shorten the file would
    // leave some of them at its end.
    const QString real = files.Write("real.zqe", QByteArray(5000, 'o'));
    const QString twin = files.Path() + "/twin.zqe";
    // The second name shares the file's inode. It shows the new contents only if the library
    // writes into the existing file and does not put a new one in its place.
    ASSERT_EQ(::link(QFile::encodeName(real).constData(), QFile::encodeName(twin).constData()), 0);
    // The link text is relative and is resolved from the folder of the link, where real.zqe lies.
    ASSERT_EQ(::symlink("real.zqe", QFile::encodeName(target()).constData()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    std::optional<OwnedBy> other;
    // Only root can give a file away. For other users the owner is still compared, but it is the
    // user's own.
    if (::geteuid() == 0)
        other.emplace(real, kOtherUser);
    struct stat before {};
    // This is taken after the changes of mode and owner, so the comparison below covers both.
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &before), 0);

    ASSERT_EQ(Check(folder.Name(), "S2.13", "S2.14").result, 0);
    ASSERT_EQ(convert(from, target(), "S2.13", "S2.14"), 0);

    EXPECT_TRUE(QFileInfo(target()).isSymLink()) << "the link was replaced by a file of its own";
    ParamFileSpec out;
    ASSERT_TRUE(ParseParamFile(ReadFile(real), out)) << "the linked file was not written";
    EXPECT_EQ(out.data.mid(100, 16), spec.data.left(16));
    EXPECT_EQ(out.data.size(), 4096) << "the longer old contents are cut off";
    EXPECT_EQ(ReadFile(twin), ReadFile(real));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST_F(MirtexFile, WritesATargetInAFolderTheCallerMayNotChange)
{
    ParamFileSpec spec;
    spec.texts = HeaderTexts("S2.13");
    spec.data = pattern(4096);
    const QString from = source(spec);
    ASSERT_TRUE(QDir(files.Path()).mkdir("locked"));
    const QString locked = files.Path() + "/locked";
    const QString inside = files.Write("locked/target.zqe", "the file that was there");
    ASSERT_EQ(Check(folder.Name(), "S2.13", "S2.14").result, 0);

    // The caller may write the file but not the folder. Root may write anywhere, so as root
    // the call runs as another user who owns the file.
    std::optional<OwnedBy> owner;
    if (::geteuid() == 0) {
        owner.emplace(inside, kOtherUser);
        // The other user must be able to enter both folders, to read the configuration and the
        // source and to reach the target.
        for (const QString& path : {folder.Path(), files.Path()})
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    }
    // Without write permission no new file can be made beside the target and none renamed over it,
    // so writing into the existing file is the one way left.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    int result = -1;
    {
        // The block ends the change of user before the folder is opened again and the results are
        // read, which the test does as root.
        std::optional<ActingAs> caller;
        if (::geteuid() == 0)
            caller.emplace(kOtherUser);
        result = convert(from, inside, "S2.13", "S2.14");
    }
    ::chmod(QFile::encodeName(locked).constData(), 0755);

    ASSERT_EQ(result, 0);
    ParamFileSpec out;
    ASSERT_TRUE(ParseParamFile(ReadFile(inside), out));
    EXPECT_EQ(out.data.mid(100, 16), spec.data.left(16));
    // The listing has the target alone, hidden files included, so nothing else was left in the
    // locked folder.
    EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{"target.zqe"});
}

class MirtexHook : public ::testing::Test {
protected:
    // Converts with the hook in place and returns what the library said on standard error; the
    // conversion itself must succeed without the hook.
    std::string convertRefusingTheHook()
    {
        testing::internal::CaptureStderr();
        const ConvertOutcome out = Convert(folder.Name(), pattern(4096), "S2.13", "S2.14");
        // This ends the capture as well, so the messages of the checks that follow reach the real
        // standard error.
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out.result, 0);
        EXPECT_TRUE(hook.Calls().isEmpty()) << "the hook ran";
        EXPECT_NE(log.find("libMirtexExt.so not loaded"), std::string::npos) << log;
        return log;
    }
    void expectLoadedAgain()
    {
        Convert(folder.Name(), pattern(4096), "S2.13", "S2.14");
        // One step means one call. It also shows that an earlier refusal is not remembered: a
        // later conversion in the same process looks at the hook file anew.
        EXPECT_EQ(hook.Calls().size(), 1) << "loaded again once the file is the program's own";
    }

    InstalledHook hook;
    ConvFolder folder = stepFolder();
};

TEST_F(MirtexHook, IsOfferedTheImagesBeforeAndAfterEachStepAndMayChangeTheResult)
{
    folder.Knots({"21300", "21400", "21500"});
    folder.Default("21500", char(0x15));
    // The second step takes the 16 bytes that the first one put at 100 and moves them to 200.
    folder.Step("21400", "21500", "[100]\nAddress=200\nSize=16\n");
    const QByteArray image = pattern(4096);

    const ConvertOutcome plain = Convert(folder.Name(), image, "S2.13", "S2.15");
    ASSERT_EQ(plain.result, 0);
    // Name, length, first bytes before, first bytes after, last byte after.
    const QString head = image.left(4).toHex().toUpper();
    // The pattern begins 03 0A 11 18, so the first call shows 030A1118 before the step. The second
    // call starts from the 14141414 that the first step left.
    EXPECT_EQ(hook.Calls(), (QStringList{"2130021400 4096 " + head + " 14141414 14", "2140021500 4096 14141414 15151515 15"}));

    hook.SetMarking(true);
    const ConvertOutcome marked = Convert(folder.Name(), image, "S2.13", "S2.15");
    ASSERT_EQ(marked.result, 0);
    const QStringList calls = hook.Calls();
    ASSERT_EQ(calls.size(), 2);
    // The second step sees the first hook's change as the image before it ...
    EXPECT_EQ(calls[1].section(' ', 2, 2), "14A51414");
    // ... and the result carries the last hook's change, nothing else differs.
    QByteArray expected = plain.image;
    // Only one changed byte is expected. The second step moves bytes 100 to 115, so the first
    // hook's change at byte 1 is not carried over, and the A5 there was set after the second step.
    expected[1] = char(0xA5);
    EXPECT_EQ(marked.image, expected);
}

TEST_F(MirtexHook, AHookThatChangesNothingGivesTheResultOfNoHook)
{
    const QByteArray image = pattern(4096);
    const ConvertOutcome with = Convert(folder.Name(), image, "S2.13", "S2.14");
    // The comparison below says something only if the hook did run in this conversion.
    ASSERT_EQ(hook.Calls().size(), 1);
    // A missing hook file is no error; the next conversion runs without it and still succeeds.
    QFile::remove(hook.Path());
    const ConvertOutcome without = Convert(folder.Name(), image, "S2.13", "S2.14");
    EXPECT_EQ(with.result, 0);
    EXPECT_EQ(with.image, without.image);
}

TEST_F(MirtexHook, IsNotLoadedWhenOthersMayChangeItOrItsFolder)
{
    const QString programFolder = QFileInfo(hook.Path()).path();
    for (const bool folderWritable : {false, true}) {
        SCOPED_TRACE(folderWritable ? "folder writable by the group" : "file writable by all");
        const QByteArray path = QFile::encodeName(folderWritable ? programFolder : hook.Path());
        struct stat st {};
        ASSERT_EQ(::stat(path.constData(), &st), 0);
        // One permission bit is added to the mode found, and the mode is put back at the end of
        // the round. Each round thus tests one cause of refusal alone.
        ASSERT_EQ(::chmod(path.constData(), st.st_mode | (folderWritable ? S_IWGRP : S_IWOTH)), 0);
        convertRefusingTheHook();
        ::chmod(path.constData(), st.st_mode & 07777);
    }
    expectLoadedAgain();
}

TEST_F(MirtexHook, IsNotLoadedFromAFileOrFolderOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the hook library or the program folder to another user";
    const QString programFolder = QFileInfo(hook.Path()).path();
    for (const bool ofFolder : {false, true}) {
        SCOPED_TRACE(ofFolder ? "program folder of another user" : "hook library of another user");
        // The change of owner lasts for one round: the object gives the file or folder back at the
        // end of the loop body, before the next round and before expectLoadedAgain.
        const OwnedBy other(ofFolder ? programFolder : hook.Path(), kOtherUser);
        convertRefusingTheHook();
    }
    expectLoadedAgain();
}

TEST_F(MirtexHook, IsNotLoadedThroughASymbolicLink)
{
    // The linked file is the program user's and closed to others, but it lies in a folder that
    // anyone may write, so anyone could put other code in its place.
    QTemporaryDir open;
    ASSERT_EQ(::chmod(QFile::encodeName(open.path()).constData(), 0777), 0);
    const QString linked = open.filePath("libMirtexExt.so");
    ASSERT_TRUE(QFile::copy(hook.Path(), linked));
    ASSERT_EQ(::chmod(QFile::encodeName(linked).constData(), 0755), 0);
    // Neither QFile::link nor QFile::copy replaces an existing file, so the hook's place is
    // cleared before each of them.
    ASSERT_TRUE(QFile::remove(hook.Path()));
    ASSERT_TRUE(QFile::link(linked, hook.Path()));
    EXPECT_NE(convertRefusingTheHook().find("symbolic link"), std::string::npos);

    // Removing the link leaves the linked file alone, and it is copied back from there. The hook
    // is then a plain file with the same contents, so only the link can have been the cause of the
    // refusal.
    ASSERT_TRUE(QFile::remove(hook.Path()));
    ASSERT_TRUE(QFile::copy(linked, hook.Path()));
    ASSERT_EQ(::chmod(QFile::encodeName(hook.Path()).constData(), 0755), 0);
    expectLoadedAgain();
}

TEST(MirtexLibrary, ShowsExactlyItsFourCalls)
{
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", StagedProgramFolder() + QStringLiteral("/" MIRTEX_LIBRARY_NAME)});
    // The result is false also when the tool cannot be started, so a machine without nm fails here
    // and not in the comparison of names.
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().constData();
    QStringList names;
    // A line of nm gives address, kind and name; the part after the last space is the name.
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            names.append(QString::fromLatin1(line).section(' ', -1));
    // Sorting makes the comparison independent of the order in which nm lists the names. As the
    // whole list is compared, one more visible symbol fails the test just as a missing one does.
    names.sort();
    EXPECT_EQ(names, (QStringList{"_GetNewParams", "_Mirtex_BufToBuf", "_Mirtex_Check", "_Mirtex_FileToFile"}));

    QProcess readelf;
    readelf.start("readelf", {"-d", StagedProgramFolder() + QStringLiteral("/" MIRTEX_LIBRARY_NAME)});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    // The dynamic section names the shared libraries that this one needs, so linking to a Qt
    // library would show up here by its file name.
    EXPECT_FALSE(readelf.readAllStandardOutput().contains("Qt")) << "the library does not use Qt";
}

}  // namespace
