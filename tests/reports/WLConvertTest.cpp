// The firmware-version conversion of a wireless file through the conversion folders shipped
// beside the program, and the cases it refuses.

#include "customers/ParamFile.h"
#include "customers/Schema.h"
#include "mainwindow/WLConvert.h"
#include "params/FieldChecks.h"
#include "platform/db/DataSet.h"
#include "tests/reports/CommandsFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QPushButton>

namespace pravel::test {
namespace {

// Checks how version texts are read and written, how key fob names are derived from the first one,
// and how an open wireless file is carried to a newer firmware version. The conversion tests go
// through Convert, which queues the answers first, then triggers the command and works the dialog
// from inside the queued handler. Afterwards they compare the image, the stored version and the
// modified state held in the shared Data1, and the messages kept by the prompter, with what they
// expect. A conversion succeeds when its folder is staged before Convert runs; the folder may
// change between two conversions without a restart.
struct ParseCase {
    const char* text;
    int value;
    bool ok;
};

TEST(VersionText, TypedVersionsReadEachPartAsTwoDigits)
{
    // The parts are packed one byte apiece with their decimal digits kept as hex digits, so
    // "S2.13.05" is 0x21305 and "3.2" is 0x302, the same as "3.02". Without points the digits are
    // packed from the right: "0512" is 0x512. More than three parts, an empty part between points,
    // or seven digits are refused.
    const ParseCase cases[] = {
        {"3.2", 0x302, true},      {"03.02", 0x302, true},     {"3.02", 0x302, true},
        {"13", 0x13, true},        {"3", 0x3, true},           {"3.", 0x3, true},
        {"0512", 0x512, true},     {"6.3", 0x603, true},       {"S2.13.05", 0x21305, true},
        {"s2.13", 0x213, true},    {"S4.0.06", 0x40006, true}, {"", 0, false},
        {"x1", 0, false},          {"1..2", 0, false},         {"1.2.3.4", 0, false},
        {"1234567", 0, false},
    };
    for (const ParseCase& c : cases) {
        // Starts as the opposite of the expected flag, so a parser that leaves ok unwritten fails
        // the check below.
        bool ok = !c.ok;
        // A refused text must also give 0, not a value read part of the way.
        EXPECT_EQ(ParseVersionText(QLatin1String(c.text), &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // The major part is written without a leading zero and the two lower bytes as two hex digits:
    // 0x4012 has major 0, then 40 and 12. In 0x10A0B the bytes 0A and 0B show that hex letters
    // come out in upper case.
    EXPECT_EQ(FormatVersionText(0x21305), "S2.13.05");
    EXPECT_EQ(FormatVersionText(0x4012), "S0.40.12");
    EXPECT_EQ(FormatVersionText(0x10A0B), "S1.0A.0B");
}

TEST(VersionText, KeyFobDescriptionsFollowTheFirstOne)
{
    struct Case {
        QByteArray first;
        int n;
        QByteArray made;
    };
    // The result fills 16 characters. The 1 in the first description is replaced by the fob's
    // number and the blanks at the end give way, so "Fob 19 House" has four blanks after it where
    // the first had five. Where that can't be done, as with a name without the digit 1, the text
    // falls back to "KEYFOB #" and the number.
    const Case cases[] = {
        {"Fob 1 House     ", 9, "Fob 9 House     "},
        {"Fob 1 House     ", 19, "Fob 19 House    "},
        {"Garage\x01\x02    ", 12, "KEYFOB #12      "},
        {"Kitchen window1xx", 19, "KEYFOB #19      "},  // one character too many
        {"1", 10, "10              "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyFobDescription(c.first, c.n), c.made) << c.first.constData() << " " << c.n;
}

// Fixture that stages the conversion folders, drives the conversion dialog and reads back the open
// file's image and version. Its helpers read the live Data1, so they show changes that have not
// been saved yet.
class WLConvertTest : public ReportsTest {
protected:
    // A conversion folder as the program ships it, put into the test's program folder.
    void ShipFolder(const QString& name) { ASSERT_TRUE(folder.StageFolder(name)) << name.toStdString(); }

    // What is left of a run once the dialogs are gone. newParams stays empty unless the run was
    // told to expect the notes dialog and found its text box.
    struct Outcome {
        bool stayedOpen = false;
        int result = 0;
        QString newParams;
    };

    // Convert to Version with the typed text; messages are answered in turn. The installer
    // clicks OK, or with byKeys types the text and presses Enter.
    Outcome Convert(const QString& typed, QList<int> answers = {mrOk}, bool expectNotes = false, bool byKeys = false)
    {
        Outcome out;
        // Messages and dialogs are queued before the command is triggered, since the handlers run
        // while Trigger is still in progress.
        for (int a : answers)
            prompter.AnswerMessage(a);
        prompter.AnswerDialog([&](QDialog& d) {
            auto& f = dynamic_cast<TfrmWLConvert&>(d);
            f.show();
            // With nothing typed yet OK must be disabled; entering the text is what enables it,
            // and a click on a disabled button would do nothing.
            EXPECT_FALSE(f.stdOKBtn->isEnabled());
            if (byKeys) {
                // Qt gives the keyboard focus to a widget of the active window, so the dialog is
                // made active before the edit is focused.
                QApplication::setActiveWindow(&f);
                f.minorVersion->setFocus();
                QTest::keyClicks(f.minorVersion, typed);
                QTest::keyClick(f.minorVersion, Qt::Key_Return);
            } else {
                f.minorVersion->setText(typed);
                f.stdOKBtn->click();
            }
            // A dialog still visible after OK means the entry was refused. It is then cancelled
            // here, as the command can't return while the dialog is open, and AllowClose must
            // still be false at that point.
            out.stayedOpen = f.isVisible();
            if (out.stayedOpen) {
                EXPECT_FALSE(f.AllowClose);
                f.stdCancelBtn->click();
            }
            EXPECT_FALSE(f.isVisible());
            out.result = f.result();
            return out.result;
        });
        // A successful conversion that brings new parameters shows a second dialog listing them.
        // It is queued after the first because answers are taken in order; its text is copied
        // before the handler returns, and cancelling it does not undo the conversion.
        if (expectNotes) {
            prompter.AnswerDialog([&](QDialog& d) {
                if (auto* text = d.findChild<QPlainTextEdit*>(QStringLiteral("NewParamsText")))
                    out.newParams = text->toPlainText();
                return int(mrCancel);
            });
        }
        EXPECT_TRUE(Trigger("ConverttoVersion"));
        // An answer left over means that an expected message or dialog did not appear; the
        // messages that did appear are printed to help find the reason.
        EXPECT_TRUE(prompter.AllAnswersUsed()) << prompter.MessageTexts().join("\n").toStdString();
        return out;
    }

    QString LastMessage() const
    {
        // Gives an empty text when no message was shown, so a comparison fails plainly instead of
        // reading the back of an empty list.
        return prompter.Messages().isEmpty() ? QString() : prompter.Messages().back().text;
    }

    // Reads the field of the current record, which includes a new version that is set but not yet
    // posted.
    QString StoredVersion() const { return Data1->Customer->FieldByName(QStringLiteral("Version")).AsString(); }

    QByteArray Image() const { return Data1->ParData->Buffer(); }

    int OpenType10(const QByteArray& image, const QString& version = "S1.05.12")
    {
        // Adds the file to the customer data and then opens it, so that later checks work on the
        // image loaded in Data1. The default version is one of the knots of the shipped folder.
        const int id = AddFile("Pelmar Site", 10, image, version);
        OpenFile(id);
        return id;
    }
};

TEST_F(WLConvertTest, AType10FileConvertsToTheNextVersionAndItsSignaturesGo)
{
    ShipFolder("ConvInfoPelmar");
    StartProgram();
    const QByteArray image = Pattern(4096, 1);
    OpenType10(image);
    TDataInfo* names = Data1->Names;
    // The loop below writes up to index 992, so the block needs at least 993 bytes.
    ASSERT_GE(names->ByteCount(), 993);
    // The filler 0x11 differs from the cleared value 0xFF, so both a byte that was wrongly cleared
    // and one that was wrongly left show up later.
    for (int i = 500; i <= 992; ++i)
        names->Bytes()[i] = 0x11;
    // The test's own writes are taken out of the modified flags, so that the flags checked after
    // the conversion come from the conversion.
    names->SetModified(false);
    Data1->ParData->SetModified(false);

    // "6.3" is S1.06.03, the next knot of the shipped folder.
    const Outcome out = Convert("6.3", {mrOk}, true);
    EXPECT_FALSE(out.stayedOpen);
    EXPECT_EQ(out.result, mrOk);
    EXPECT_EQ(LastMessage(),
              "Conversion successfully done. Signatures that go with parameters have been cleared.");
    EXPECT_EQ(StoredVersion(), "S1.06.03");
    // The new version is left as an open edit of the customer record; the conversion itself does
    // not post it.
    EXPECT_EQ(Data1->Customer->State(), db::DataSetState::Edit);
    EXPECT_TRUE(Data1->IsModified());

    // Every byte stays but those the new version brings, which take its factory values.
    const QByteArray defaults = DefaultFileImage({10, "Ondrel Pelmar", "S1.06.03"});
    QByteArray expected = image;
    expected.replace(3920, 16, defaults.mid(3920, 16));
    // Guards the comparison after it: if the pattern happened to equal the factory bytes, an image
    // left unconverted would pass.
    ASSERT_NE(expected, image);
    EXPECT_EQ(Image(), expected);
    EXPECT_TRUE(Data1->ParData->Modified());

    for (int i = 500; i <= 992; ++i) {
        // Two ranges are cleared, 512 to 519 and 523 to 991. The loop starts at 500 and ends at
        // 992, so it also proves that the bytes before, the three bytes 520 to 522 between, and
        // the one after keep 0x11.
        const bool cleared = (i >= 512 && i <= 519) || (i >= 523 && i <= 991);
        ASSERT_EQ(names->Bytes()[i], cleared ? 0xFF : 0x11) << i;
    }
    EXPECT_TRUE(names->Modified());
    EXPECT_TRUE(out.newParams.contains("Extended options (bytes 3920 to 3935, factory values)")) << out.newParams.toStdString();
    EXPECT_TRUE(main_->DockedScreen() != nullptr);
}

// Enter after the typed version is the dialog's OK.
TEST_F(WLConvertTest, EnterAfterTheTypedVersionConverts)
{
    ShipFolder("ConvInfoPelmar");
    StartProgram();
    OpenType10(Pattern(4096, 1));
    // The last argument selects the keyboard path: the text is typed key by key and Enter takes
    // the place of the click on OK.
    const Outcome out = Convert("6.3", {mrOk}, true, true);
    EXPECT_FALSE(out.stayedOpen);
    EXPECT_EQ(out.result, mrOk);
    EXPECT_EQ(StoredVersion(), "S1.06.03");
}

TEST_F(WLConvertTest, RefusedEntriesKeepTheDialogOpenAndTheFileAsItWas)
{
    ShipFolder("ConvInfoPelmar");
    StartProgram();
    const QByteArray image = Pattern(4096, 3);
    OpenType10(image);
    struct Case {
        const char* typed;
        QList<int> answers;
        QString message;
    };
    // The target is compared with S1.05.12 part by part, not as a decimal fraction. "07" lies
    // beyond the folder's last version, so it leads to an offer instead of a refusal, and
    // answering No must leave the dialog open like the refusals do.
    const QList<Case> cases = {
        {"3", {mrOk}, "Downgrade of version is not supported."},   // S1.03.10
        {"3.2", {mrOk}, "Downgrade of version is not supported."},  // S1.03.02, not S1.32
        {"5.12", {mrOk}, "No conversion is needed."},
        {"x", {mrOk}, "Not a valid version number."},
        {"1.2.3", {mrOk}, "Not a valid version number."},
        {"07", {mrNo}, "Conversion can be done up to version S1.06.03, continue ?"},
    };
    // The cases share one open file, so each relies on the earlier ones having left image, version
    // and modified flag untouched.
    for (const Case& c : cases) {
        const Outcome out = Convert(QLatin1String(c.typed), c.answers);
        EXPECT_TRUE(out.stayedOpen) << c.typed;
        EXPECT_EQ(LastMessage(), c.message) << c.typed;
        EXPECT_EQ(Image(), image) << c.typed;
        EXPECT_EQ(StoredVersion(), "S1.05.12") << c.typed;
        EXPECT_FALSE(Data1->IsModified()) << c.typed;
    }

    // Yes to the offer converts as far as the folder goes.
    const Outcome out = Convert("07", {mrYes, mrOk}, true);
    // Two answers were needed here: Yes to the offer and then OK to the success message.
    EXPECT_FALSE(out.stayedOpen);
    EXPECT_EQ(StoredVersion(), "S1.06.03");

    // Now at the folder's highest version, there is nothing further.
    Convert("07", {mrOk});
    // The same entry that was offered a shorter conversion before now gets a plain message,
    // because the stored version already equals the folder's highest.
    EXPECT_EQ(LastMessage(), "File is already converted to the latest version supported.");
}

TEST_F(WLConvertTest, AMissingOrDamagedFolderIsToldAndNothingChanges)
{
    // The program starts and opens the file with no conversion folder present; its absence matters
    // first when a conversion is tried.
    StartProgram();
    const QByteArray image = Pattern(4096, 5);
    OpenType10(image);
    struct Case {
        const char* file;         // written into the shipped folder, or nullptr for no folder
        QByteArray contents;      // empty: the file is removed
        const char* detail;
    };
    // Each entry spoils one thing in a complete folder: a default file, a step file or the list of
    // versions. The step with Size=5000 parses but reaches past the 4096 bytes of the image, so it
    // gets a different message from a step that can't be read. The last entry lists its knots but
    // has no MaxKnownVer.
    const QList<Case> cases = {
        {nullptr, {}, "The conversion folder \"ConvInfoPelmar\" is missing beside the program."},
        {"10603Def.zqe", {}, "A default file of the conversion folder \"ConvInfoPelmar\" is missing."},
        {"10603Def.zqe", "not a parameter file", "A default file of the conversion folder \"ConvInfoPelmar\" is damaged."},
        {"10512to10603.ini", {}, "has no chain of step files from the version of this file"},
        {"10512to10603.ini", "[0]\r\nAddress=0\r\nSize=5000\r\n",
         "A step file of the conversion folder \"ConvInfoPelmar\" does not fit the image."},
        {"10512to10603.ini", "[0]\r\nAddress=0\r\n",
         "A step file of the conversion folder \"ConvInfoPelmar\" is damaged."},  // no Size, no Mask
        {"10512to10603.ini", "\x7f\x01garbage\xfe\r\n",
         "A step file of the conversion folder \"ConvInfoPelmar\" is damaged."},
        {"Mirtex.ini", {}, "its list of versions is missing or damaged"},
        {"Mirtex.ini", "[Knots List]\r\n", "its list of versions is missing or damaged"},
        {"Mirtex.ini", "[Knots List]\r\n10512=1\r\n10603=1\r\n", "names no highest version"},
    };
    for (const Case& c : cases) {
        // The folder is removed and staged anew for each case, so the damage of one case does not
        // carry over to the next.
        QDir(folder.File("ConvInfoPelmar")).removeRecursively();
        if (c.file) {
            ShipFolder("ConvInfoPelmar");
            const QString path = QDir(folder.File("ConvInfoPelmar")).filePath(QLatin1String(c.file));
            if (c.contents.isEmpty())
                QFile::remove(path);
            else
                folder.Write(QStringLiteral("ConvInfoPelmar/") + QLatin1String(c.file), c.contents);
        }
        const Outcome out = Convert("06");
        // Unlike a refused entry, a broken folder closes the dialog, since typing another version
        // would not help.
        EXPECT_FALSE(out.stayedOpen) << c.detail;
        EXPECT_TRUE(LastMessage().startsWith(
            "Pravel installation is probably corrupted. Please, reinstall and try again."))
            << LastMessage().toStdString();
        EXPECT_TRUE(LastMessage().contains(QLatin1String(c.detail))) << LastMessage().toStdString();
        EXPECT_EQ(Image(), image) << c.detail;
        EXPECT_EQ(StoredVersion(), "S1.05.12") << c.detail;
        EXPECT_FALSE(Data1->IsModified()) << c.detail;
    }
}

// The 7.x numbering of the S1 line: the library sees major 1, the file keeps major 7.
TEST_F(WLConvertTest, AlternativeNumberingConvertsAsTheS1LineAndKeepsItsOwnMajor)
{
    const QString conv = QStringLiteral("ConvInfoPelmar/");
    // Knots are written like packed versions: 10201 is 1.02.01 and 10310 is 1.03.10. The file
    // opened below is S7.02.01, so it can find its knot only if its major 7 is looked up as 1.
    folder.Write(conv + "Mirtex.ini", "[Knots List]\r\n10201=1\r\n10310=1\r\n[Configuration]\r\nMaxKnownVer=10310\r\n");
    // The step keeps the 4000 bytes from address 0; the 96 bytes after them come from the default
    // file.
    folder.Write(conv + "10201to10310.ini", "[0]\r\nAddress=0\r\nSize=4000\r\n");
    ParamFileContents defaults;
    defaults.passcode = "000000";
    defaults.panelType = 10;
    defaults.version = "S1.03.10";
    // One fill byte throughout makes the part taken from the default file easy to tell from the
    // pattern of the image.
    defaults.image = QByteArray(4096, '\x5A');
    ASSERT_TRUE(WriteParamFile(folder.File(conv + "10310Def.zqe"), defaults));
    StartProgram();
    const QByteArray image = Pattern(4096, 9);
    OpenType10(image, "S7.02.01");

    // The first opening looks at the prefix and cancels, so the file is still S7.02.01 for the
    // conversion after it.
    prompter.AnswerDialog([](QDialog& d) {
        auto& f = dynamic_cast<TfrmWLConvert&>(d);
        f.show();
        EXPECT_TRUE(f.AltNumbering);
        EXPECT_EQ(f.VerPrefixLbl->text(), "S7.");
        f.stdCancelBtn->click();
        return f.result();
    });
    ASSERT_TRUE(Trigger("ConverttoVersion"));

    const Outcome out = Convert("03");
    EXPECT_FALSE(out.stayedOpen);
    // The minor part alone was typed, and the result is the 03.10 knot with the file's own major
    // put back.
    EXPECT_EQ(StoredVersion(), "S7.03.10");
    QByteArray expected = image;
    expected.replace(4000, 96, defaults.image.mid(4000, 96));
    EXPECT_EQ(Image(), expected);
}

TEST_F(WLConvertTest, AType6FileTakesTheFixUpsOfTheVersionsItCrosses)
{
    ShipFolder("ConvInfo");
    StartProgram();
    QByteArray image = Pattern(4096, 7);
    // Byte 70 and byte 4080 are set to values whose fix-ups are visible: 26 must become 3, and
    // 0xFF must become 0xFB, which is the loss of bit 0x04 alone.
    image[70] = char(26);            // siren cut-off in seconds
    image[4080] = char(0xFF);        // siren output with the bit that goes
    // The fob descriptions are 16 bytes each from 2160 on. The first one has a digit 1, so the
    // later ones can be built from it.
    image.replace(2160, 16, "Fob 1 House     ");
    OpenFile(AddFile("Ondrel Site", 6, image, "S2.10"));

    const Outcome out = Convert("14", {mrOk}, true);
    EXPECT_FALSE(out.stayedOpen);
    // This message lacks the sentence about signatures that the type 10 conversion ends with.
    EXPECT_EQ(LastMessage(), "Conversion successfully done.");
    EXPECT_EQ(StoredVersion(), "S2.14");
    const QByteArray now = Image();
    // The size is asserted first, because the checks below index up to byte 4080.
    ASSERT_EQ(now.size(), 4096);
    EXPECT_EQ(quint8(now[70]), 3);
    EXPECT_EQ(quint8(now[4080]), 0xFB);
    EXPECT_EQ(now.mid(2160, 16), "Fob 1 House     ");
    // Fob n starts at 2160 + 16 * (n - 1), so fob 9 is at 2288 and fob 19 at 2448. The numbers
    // with two digits also check that the padding shrinks and the text stays 16 bytes long.
    for (int n = 9; n <= 19; ++n)
        EXPECT_EQ(now.mid(2160 + 16 * (n - 1), 16), QByteArray("Fob " + QByteArray::number(n) + " House").leftJustified(16, ' '));
    // The steps' own ranges take the factory values of the new version; the rest stays.
    const QByteArray defaults = DefaultFileImage({6, "Ondrel", "S2.14"});
    EXPECT_EQ(now.mid(3680, 32), defaults.mid(3680, 32));
    EXPECT_EQ(now.mid(3712, 300), image.mid(3712, 300));
    EXPECT_TRUE(out.newParams.contains("Extended siren options")) << out.newParams.toStdString();
    EXPECT_TRUE(out.newParams.contains("Extended zone options")) << out.newParams.toStdString();
}

TEST_F(WLConvertTest, TheOfferForAType6FileNamesTheVersionAsTheFamilyWritesIt)
{
    ShipFolder("ConvInfo");
    StartProgram();
    const QByteArray image = Pattern(4096, 2);
    OpenFile(AddFile("Ondrel Site", 6, image, "S2.13"));
    const Outcome out = Convert("15", {mrNo});
    EXPECT_TRUE(out.stayedOpen);
    // For this family the version has two parts, S2.14, where the type 10 offer names three,
    // S1.06.03.
    EXPECT_EQ(LastMessage(), "Conversion can be done up to version S2.14, continue ?");
    EXPECT_EQ(Image(), image);
    EXPECT_EQ(StoredVersion(), "S2.13");
}

TEST_F(WLConvertTest, ShortType6ImagesAreConvertedNotRefused)
{
    ShipFolder("ConvInfo");
    StartProgram();
    // One size ends before byte 3680, where the factory values of the new version begin, and the
    // other ends after it but short of the full 4096.
    for (const int size : {3168, 4090}) {
        OpenFile(AddFile(QStringLiteral("Ondrel %1").arg(size), 6, Pattern(4096), "S2.13"));
        // An image as an older panel hands it over.
        const QByteArray image = Pattern(size, size);
        // The file is stored and opened at full size, then its loaded image is replaced by the
        // short one, so the conversion meets the short length in memory.
        ASSERT_TRUE(Data1->ParData->SetBuffer(image));
        const Outcome out = Convert("14", {mrOk}, true);
        EXPECT_FALSE(out.stayedOpen) << size;
        EXPECT_EQ(LastMessage(), "Conversion successfully done.") << size;
        // Compares what lies below the factory range: all 3168 bytes of the smaller image, and the
        // first 3680 of the larger.
        EXPECT_EQ(Image().left(qMin(size, 3680)), image.left(3680)) << size;
        EXPECT_EQ(StoredVersion(), "S2.14") << size;
    }
}

TEST_F(WLConvertTest, TheCommandIsOfferedForTheWirelessTypesOnlyWithTheRulesOfTheType)
{
    StartProgram();
    struct Case {
        int type;
        const char* version;
        bool offered;
    };
    // Type 14 is the counterexample, with its own version format and a smaller image of 742 bytes;
    // the command must be disabled for it.
    const Case cases[] = {{6, "S2.13", true}, {10, "S1.05.12", true}, {11, "S4.0.06", true},
                          {15, "S4.01.33", true}, {14, "FH020400", false}};
    for (const Case& c : cases) {
        OpenFile(AddFile(QStringLiteral("Type %1").arg(c.type), c.type, Pattern(c.type == 14 ? 742 : 4096),
                         QLatin1String(c.version)));
        EXPECT_EQ(ItemEnabled("ConverttoVersion"), c.offered) << c.type;
        if (c.type != 10)
            continue;
        // The dialog's own rules for this type: the prefix and keys.
        prompter.AnswerDialog([](QDialog& d) {
            auto& f = dynamic_cast<TfrmWLConvert&>(d);
            f.show();
            EXPECT_EQ(f.VerPrefixLbl->text(), "S1.");
            EXPECT_TRUE(f.HybCheckBox->isVisibleTo(&f));
            EXPECT_EQ(f.InfoFolderName(), "ConvInfoPelmar");
            // The handler takes the key by reference and sets it to null to swallow it. A point is
            // swallowed while the field is empty and accepted after "6"; a letter is swallowed in
            // either case.
            QChar key = QLatin1Char('.');
            f.minorVersionKeyPress(nullptr, key);
            EXPECT_TRUE(key.isNull()) << "a point needs a digit before it";
            f.minorVersion->setText("6");
            key = QLatin1Char('.');
            f.minorVersionKeyPress(nullptr, key);
            EXPECT_EQ(key, QLatin1Char('.'));
            key = QLatin1Char('a');
            f.minorVersionKeyPress(nullptr, key);
            EXPECT_TRUE(key.isNull());
            EXPECT_TRUE(f.stdOKBtn->isEnabled());
            // Ticking the box replaces the typed text by the fixed 01.04, locks the field and
            // switches to another conversion folder, so the earlier "6" no longer counts.
            f.HybCheckBox->click();
            EXPECT_EQ(f.minorVersion->text(), "01.04");
            EXPECT_FALSE(f.minorVersion->isEnabled());
            EXPECT_EQ(f.InfoFolderName(), "ConvInfoP153toH214");
            f.stdCancelBtn->click();
            return f.result();
        });
        EXPECT_TRUE(Trigger("ConverttoVersion"));
        EXPECT_TRUE(prompter.AllAnswersUsed());
    }
}

// An editor whose pending entry is invalid for good: ErrorCheck returns true to report the error,
// and refocused counts how often the caller sends the user back to it.
class RefusingEditor : public QLineEdit, public PendingEntryCheck {
public:
    using QLineEdit::QLineEdit;
    int refocused = 0;
    bool ErrorCheck() override { return true; }
    void ErrSFocus() override { ++refocused; }
};

TEST_F(WLConvertTest, AnInvalidEntryInAParameterEditorKeepsTheDialogAway)
{
    StartProgram();
    OpenType10(Pattern(4096));
    auto* editor = new RefusingEditor(main_);
    editor->show();
    QApplication::setActiveWindow(main_);
    // The command is to meet this editor as the focused one, so the test waits for the window to
    // be active and then for the focus to arrive; both can come later than the calls that ask for
    // them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 10000));
    EXPECT_TRUE(Trigger("ConverttoVersion"));
    EXPECT_EQ(prompter.DialogsShown(), 0);
    // The command must hand the focus back once, not merely give up.
    EXPECT_EQ(editor->refocused, 1);
    // The editor is a child of the main window, which would otherwise keep it; deleting it here
    // takes it out of the parent's children, so it is not deleted twice.
    delete editor;
}

}  // namespace
}  // namespace pravel::test
