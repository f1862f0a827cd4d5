// The described parameter-value report of the Quimbo and Vesko families: which image bytes a
// screen shows decides the numbered lines, filled from the real parameter maps; and the main
// window's Print command printing it for a type-1 and a type-4 file.

#include "reports/ParVals.h"

#include "foundation/DynForm.h"
#include "foundation/FormResource.h"
#include "params/DisplayNames.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "tests/reports/CommandsFixture.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace pravel::test {
namespace {

// One byte a item over the whole image: the screen's controls of the bytes the report writes
// out itself (options, zones, timers, event codes of the Vesko family).
const char* kByteMap = R"(TDataModule ParValTest
  TParameter Bytes DataInfo=Data1.ParData Address=0 ItemCount=256 ItemOffset=1 MaxLength=1
)";

// The blocks the maps name as "Data1.X", registered for the time of a test.
class TestBlocks {
public:
    // Parameter maps refer to blocks by texts such as "Data1.ParData", so the module carries that
    // name, and Start registers it before it creates the maps. ParData gets the exact image size,
    // since a parameter that lies beyond the image is not listed.
    explicit TestBlocks(int imageSize)
    {
        module_.setObjectName(QStringLiteral("Data1"));
        for (const char* name : {"ParData", "Names", "Status", "Temp", "Log"}) {
            auto* b = new TDataInfo(&module_);
            b->setObjectName(QLatin1String(name));
            b->Allocate(qstrcmp(name, "ParData") == 0 ? imageSize : 200);
            if (qstrcmp(name, "ParData") == 0)
                ParData = b;
        }
        RegisterParamModule(QStringLiteral("Data1"), &module_);
    }
    ~TestBlocks() { UnregisterParamModule(&module_); }

    TDataInfo* ParData = nullptr;

private:
    QObject module_;
};

// Image sizes of panel types 1, 4, 7, 8 and 9.
int imageSize(int type)
{
    switch (type) {
    case 1: return 118;
    case 4: return 138;
    case 7: return 189;
    default: return 158;
    }
}

// Builds the report's lines without the main window. Start makes the image, the maps and an empty
// screen; a test then adds editors and writes values; Build lets the report turn the screen's
// controls into lines in store; Line, Descr, Numbered and ValueOf read them back. A test that
// loops over cases calls TearDown itself before the next Start.
class ParValLines : public ::testing::Test {
protected:
    // Goes from user to used: editors and report first, then the maps, then the blocks the maps
    // point into. Looping tests call it at the end of a round and the framework calls it once
    // more, so it must work with all pointers already null; hence the check of byteMap.
    void TearDown() override
    {
        screen.reset();
        rep.reset();
        if (byteMap)
            UnregisterParamModule(byteMap.get());
        byteMap.reset();
        vesko.reset();
        quimbo.reset();
        data1.reset();
    }

    // A file of the type with a patterned image, the maps over it, and an empty screen.
    void Start(int type, const QString& version = QString())
    {
        type_ = type;
        version_ = version;
        data1 = std::make_unique<TestBlocks>(imageSize(type));
        QByteArray image(imageSize(type), '\0');
        // Byte i holds 0x10 + i % 0x80: byte 3 is 0x13, byte 127 is 0x8F and byte 128 is 0x10
        // again. Neighbours differ, so a value printed under the wrong number shows up.
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(0x10 + i % 0x80);
        data1->ParData->SetBuffer(image);
        quimbo = std::make_unique<TParameterData>();
        vesko = std::make_unique<TParamVesko>();
        byteMap = std::make_unique<TDataModule>();
        byteMap->LoadForm(ParseFormText(QString::fromUtf8(kByteMap), QStringLiteral("ParValTest.form")));
        RegisterParamModule(QStringLiteral("ParValTest"), byteMap.get());
        rep = std::make_unique<TrepParVal>();
        screen = std::make_unique<QWidget>();
        new QVBoxLayout(screen.get());
        // The Vesko screen puts the re-addressed parameters in place for its panel type.
        struct Place {
            const char* name;
            int type7;
            int type89;
        };
        static const Place places[] = {{"PrimTelNo", 93, 77}, {"BackTelNo", 109, -1}, {"CallBackT", 157, 125},
                                       {"AccCodePravel", 173, 141}, {"AccNum", 175, 143}, {"InstCode", 177, 145},
                                       {"UserCode", 179, 147}, {"DurCode", 187, 155}};
        for (const Place& p : places) {
            // -1 leaves the address from the map alone. Types 1 and 4 move nothing; PrimTelNo goes
            // to 93 for type 7 and to 77 for types 8 and 9, while BackTelNo moves for type 7 and
            // not for the other two.
            const int at = type == 7 ? p.type7 : type == 8 || type == 9 ? p.type89 : -1;
            if (at >= 0)
                V(p.name)->SetAddress(at);
        }
    }

    TParameter* Q(const char* name) { return quimbo->Param(QLatin1String(name)); }
    TParameter* V(const char* name) { return vesko->Param(QLatin1String(name)); }

    TParEdit* Edit(TParameter* p, int index = 1, QWidget* parent = nullptr)
    {
        auto* e = new TParEdit(parent ? parent : screen.get());
        // The name is the parameter's name and the 1-based item. Items of Bytes are one ahead of
        // their address, so "Bytes6", which a test looks up by name, is the editor of byte 5, zone
        // 3.
        e->setObjectName(p->objectName() + QString::number(index));
        e->SetParameter(p);
        e->SetParamIndex(index);
        return e;
    }
    // An editor for every item of each parameter.
    void EditAll(TDataModule& map, std::initializer_list<const char*> names, QWidget* parent = nullptr)
    {
        for (const char* name : names) {
            TParameter* p = map.Param(QLatin1String(name));
            ASSERT_NE(p, nullptr) << name;
            for (int k = 1; k <= p->ItemCount(); ++k)
                Edit(p, k, parent);
        }
    }
    // Editors of the bytes from first to last (inclusive) that the report writes out itself.
    QList<TParEdit*> Raw(int first, int last)
    {
        QList<TParEdit*> out;
        // b + 1 turns a 0-based address into a 1-based item. Entry i of the list is byte first +
        // i, so index and address agree when first is 0.
        for (int b = first; b <= last; ++b)
            out.append(Edit(byteMap->Param(QStringLiteral("Bytes")), b + 1));
        return out;
    }

    // The option, zone and event-code bytes of the Vesko family; type 9 has four zones, and its
    // screen hides zones 5 to 8 and their event codes.
    void VeskoRaw()
    {
        const QList<TParEdit*> raw = Raw(0, 73);
        if (type_ != 9)
            return;
        // Five runs of four bytes: zones 5 to 8 at 7 to 10, as zone 1 is byte 3, then the runs of
        // their event codes. These 20 hidden bytes are the 20 lines that type 9 has fewer than
        // type 8, 87 against 107.
        for (int first : {7, 19, 31, 62, 70}) {
            for (int b = first; b < first + 4; ++b)
                raw[b]->hide();
        }
    }

    // The type-1 screen: options, zones, timers, event codes, numbers, codes.
    void QuimboScreen()
    {
        // Bytes 0 to 10 are written out by the report itself; from byte 11 on the values come
        // through the Quimbo parameters. UserCode and DurCode stay out, as the list has no
        // numbered lines for them.
        Raw(0, 10);
        EditAll(*quimbo, {"ZoneAl", "ECTampAl", "ECPKeyAl", "ECFKeyAl", "ECAKeyAl", "ZoneRes", "ECTampRe", "ECPKeyRe",
                          "ECFKeyRe", "ECAKeyRe", "UsCoArm", "UsCoDArm", "ECDures", "LowBat", "ACLoss", "BellTrou",
                          "KeyTrou", "LowBatRes", "ACLossRes", "BellTrouRes", "KeyTrouRes", "ECBellCan", "ECPTest",
                          "ZoneByp", "ZoneUnb", "PrimTelNo", "BackTelNo", "CallBackT", "AccCodePravel", "AccNum",
                          "InstCode"});
    }

    // The telephone grid of types 8 and 9: number and protocol of three rows.
    TParamGrid* PhonesGrid()
    {
        auto* grid = new TParamGrid(screen.get());
        grid->setObjectName(QStringLiteral("PhonesGrd"));
        grid->SetParameter(V("TelNo"));
        grid->SetFixedColText({"Telephone", "Primary", "Duplicate", "Backup"});
        grid->Loaded();
        return grid;
    }

    void Build(int level = 4, bool restricted = false)
    {
        TrepParVal::LineSource source;
        // type_ is read here and not in Start, so a test can build lines for another type over the
        // same image and screen.
        source.panelType = type_;
        source.version = version_;
        source.image = data1->ParData;
        source.store = &store;
        rep->BuildLines(source, TabOrderControls(screen.get()), level, restricted);
    }

    QStringList Lines() const
    {
        QStringList out;
        for (int i = 0; i < store.ItemCount(); ++i)
            out.append(store.Range()[i]);
        return out;
    }
    // Gives a text instead of a failed access, so a list that is too short shows in the test's
    // message. The upper end alone is checked here; Descr also takes the -1 that Numbered gives
    // for a missing line.
    QString Line(int i) const { return i < store.ItemCount() ? store.Range()[i] : QStringLiteral("<none>"); }
    QString Descr(int i) const
    {
        return i >= 0 && i < store.LookUpList().Count() ? store.LookUpList()[i] : QStringLiteral("<none>");
    }
    // The line with that number, or -1.
    int Numbered(int number) const
    {
        // Numbers below 10 get a leading zero: 3 looks for "(03) " and 100 for "(100) ". The
        // bracket and the space keep 10 from matching 100. A line with empty brackets is never
        // found.
        const QString prefix = number < 10 ? QStringLiteral("(0%1) ").arg(number) : QStringLiteral("(%1) ").arg(number);
        const QStringList lines = Lines();
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(prefix))
                return i;
        }
        return -1;
    }
    QString ValueOf(int number) const
    {
        const int i = Numbered(number);
        return i < 0 ? QStringLiteral("<missing>") : Line(i).section(QLatin1Char(' '), 1);
    }
    void Write(TParameter* p, const QString& text, int item = 1)
    {
        QString t = text;
        ASSERT_EQ(p->UpdValues(t, item, 'W'), UpdResult::Ok) << p->objectName().toStdString();
    }
    void SetByte(int at, int value) { data1->ParData->Bytes()[at] = uchar(value); }
    // uchar comes first since a plain char of 0x80 or more can be negative and would give more
    // than two digits. Padding makes 5 into "05".
    QString Hex(int at) const { return QStringLiteral("%1").arg(uchar(data1->ParData->Buffer()[at]), 2, 16, QLatin1Char('0')).toUpper(); }

    int type_ = 0;
    QString version_;
    std::unique_ptr<TestBlocks> data1;
    std::unique_ptr<TParameterData> quimbo;
    std::unique_ptr<TParamVesko> vesko;
    std::unique_ptr<TDataModule> byteMap;
    std::unique_ptr<TrepParVal> rep;
    std::unique_ptr<QWidget> screen;
    // Not reset by TearDown, so the rounds of a loop share it and each Build has to replace what
    // the last one left.
    TParameter store;
};

TEST_F(ParValLines, QuimboListStartsByFirmwareLevelAndWritesTheOptionBytesAsDigits)
{
    struct Case {
        int level;
        QString first;
        int lines;
        QString options;        // byte 1
        QString communication;  // byte 2
    };
    // Byte 1 = 0x2D: bits 4-5 = 2, bit 3, bit 2 and bit 0 set. Byte 2 = 0x5B: bits 4-6 = 5,
    // bit 3, bit 1 and bit 0 set.
    const QList<Case> cases = {
        {0, "System Parameters", 78, "20841", "18021"},
        {1, "System Parameters", 78, "20841", "18021"},
        {2, "Communication Attempts", 81, "21101", "51011"},
        {4, "Communication Attempts", 81, "21101", "51011"},
    };
    // From level 2, byte 1 splits into 2, 1, 1, 0, 1 for bits 4-5, 3, 2, 1 and 0, and byte 2 into
    // 5, 1, 0, 1, 1 for bits 4-6, 3, 2, 1 and 0. Below level 2 the same bytes give other digits,
    // with bit 3 as 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Start(1);
        SetByte(1, 0x2D);
        SetByte(2, 0x5B);
        QuimboScreen();
        Build(c.level);
        ASSERT_EQ(store.ItemCount(), c.lines);
        EXPECT_EQ(Line(0), c.first);
        // Levels 0 and 1 have no location 0, so their list starts three lines later: 78 lines
        // against 81, with "(01)" at index 1 rather than 4.
        if (c.level < 2) {
            EXPECT_EQ(Line(1), "(01) " + c.options);
            EXPECT_EQ(Numbered(0), -1);
        } else {
            EXPECT_EQ(Line(1), "(00) " + Hex(0));
            EXPECT_EQ(Line(4), "(01) " + c.options);
        }
        EXPECT_EQ(ValueOf(2), c.communication);
        EXPECT_EQ(ValueOf(3), Hex(3)) << "zone 1";
        EXPECT_EQ(Descr(Numbered(3)), "Zone 1");
        EXPECT_EQ(ValueOf(10), Hex(10)) << "PGM";
        EXPECT_EQ(ValueOf(11), Hex(11)) << "the first event code through its parameter";
        EXPECT_EQ(Descr(Numbered(11)), "Alarm from Zone 1");
        EXPECT_EQ(Descr(Numbered(38)), "Bell Trouble");
        EXPECT_EQ(Descr(Numbered(39)), "Kpd Trouble");
        EXPECT_EQ(Descr(Numbered(42)), "Bell Trouble Restore");
        EXPECT_EQ(Descr(Numbered(54)), "Primary");
        EXPECT_EQ(Line(c.lines - 1).left(5), "(59) ") << "the installer code ends the list";
        EXPECT_EQ(Lines().filter(QStringLiteral("()")).size(), 0);
        TearDown();
    }
}

TEST_F(ParValLines, PrintsEveryLineOnceAndAgainAfterBeforePrint)
{
    Start(1);
    QuimboScreen();
    Build();
    // Sets the report back to the first line; ReportNeedData then gives one line a call and clears
    // more when the list is used up.
    rep->ReportBeforePrint();
    for (int round = 0; round < 2; ++round) {
        QStringList printed;
        bool more = true;
        // The limit of 200 ends the loop even if more is never cleared.
        for (int n = 0; n < 200 && more; ++n) {
            rep->ReportNeedData(more);
            if (more)
                printed.append(rep->CurDataLbl->Caption() + "|" + rep->CurDiscrLbl->Caption());
        }
        ASSERT_EQ(printed.size(), 81);
        EXPECT_EQ(printed[1], "(00) " + Hex(0) + "|");
        EXPECT_EQ(printed[10], "(03) " + Hex(3) + "|Zone 1");
        rep->ReportBeforePrint();
    }
}

TEST_F(ParValLines, HiddenControlsLeaveTheirLocationsOutAndPagesNotShownStillCount)
{
    Start(1);
    QList<TParEdit*> raw = Raw(0, 10);
    raw[4]->hide();  // zone 2
    auto* hiddenGroup = new QGroupBox(screen.get());
    hiddenGroup->hide();
    EditAll(*quimbo, {"ZoneAl", "ECTampAl", "ECPKeyAl", "ECFKeyAl", "ECAKeyAl", "ZoneRes", "ECTampRe", "ECPKeyRe",
                      "ECFKeyRe", "ECAKeyRe", "UsCoArm", "UsCoDArm", "ECDures", "ACLoss", "BellTrou", "KeyTrou",
                      "LowBatRes", "ACLossRes", "BellTrouRes", "KeyTrouRes", "ECBellCan", "ECPTest", "ZoneByp",
                      "ZoneUnb"});
    // LowBat is byte 36. Its editor isn't hidden itself; the group around it is, so the report has
    // to look at the parents too.
    EditAll(*quimbo, {"LowBat"}, hiddenGroup);
    // The numbers and codes lie on a page that is not the current one.
    auto* pages = new QTabWidget(screen.get());
    pages->addTab(new QWidget, QStringLiteral("General"));
    auto* numbers = new QWidget;
    pages->addTab(numbers, QStringLiteral("Numbers"));
    // A tab widget hides the pages behind the current one, so a plain visibility test would drop
    // the editors on them. The report must tell such a page from a group that is hidden.
    pages->setCurrentIndex(0);
    EditAll(*quimbo, {"PrimTelNo", "BackTelNo", "CallBackT", "AccCodePravel", "AccNum", "InstCode"}, numbers);
    Build();

    const int zones = Lines().indexOf("Zone Definition");
    ASSERT_GE(zones, 0);
    EXPECT_EQ(Line(zones + 1), "(03) " + Hex(3));
    EXPECT_EQ(Line(zones + 2), "(05) " + Hex(5)) << "zone 2 is hidden";
    EXPECT_EQ(Numbered(4), -1);
    // A hidden group hides its editors: the duress code's next byte is not shown, so the
    // AC loss keeps its own number.
    EXPECT_EQ(Numbered(36), -1);
    EXPECT_EQ(ValueOf(37), Hex(37));
    EXPECT_EQ(ValueOf(38), Hex(38));
    EXPECT_NE(Numbered(54), -1) << "editors of a page that is not current";
    EXPECT_NE(Numbered(59), -1);
    // Two locations fewer than lines: the last numbered lines keep their brackets empty.
    EXPECT_EQ(Line(store.ItemCount() - 1), "()");
    // The template keeps its 81 lines. Bytes 4 and 36 have no shown editor, so the values move up
    // and the two last numbered lines get nothing.
    EXPECT_EQ(Lines().filter(QRegularExpression("^\\(\\)$")).size(), 2);
}

TEST_F(ParValLines, VeskoTelephoneNumbersPrintTheDiallingCodes)
{
    Start(4);
    Raw(0, 73);
    EditAll(*vesko, {"PrimTelNo", "BackTelNo", "CallBackT", "AccCodePravel", "AccNum", "InstCode"});
    // A number of type 7 beyond this panel's image is not on it.
    Edit(V("SMS_FM"));
    // A comma prints as B and a T as E, in either case of the letter: "12,3T4" gives 12B3E4 and
    // "9t,0" gives 9EB0.
    Write(V("PrimTelNo"), "12,3T4");
    Write(V("BackTelNo"), "9t,0");
    Write(V("CallBackT"), "5550123");
    Build();
    ASSERT_EQ(store.ItemCount(), 101);
    EXPECT_EQ(ValueOf(74), "12B3E4");
    EXPECT_EQ(Descr(Numbered(74)), "Primary");
    EXPECT_EQ(ValueOf(75), "9EB0");
    EXPECT_EQ(Descr(Numbered(75)), "Secondary");
    EXPECT_EQ(ValueOf(76), "5550123");
    EXPECT_EQ(ValueOf(73), Hex(73)) << "the last event code, written out by the report";
    EXPECT_EQ(Descr(Numbered(73)), "Unbypass Zone 8");
    // Bytes 0 to 73 take the numbers 0 to 73 and the six parameters follow as 74 to 79, one number
    // for each however many bytes it covers. SMS_FM adds none.
    EXPECT_EQ(Line(100).left(5), "(79) ");
}

TEST_F(ParValLines, PanelTypes8And9ByFirmwareNumber)
{
    struct Case {
        int type;
        QString version;
        // Adds the periodic test with a gap line, a heading and a value, so 110 lines rather than
        // 107 for type 8 and 90 rather than 87 for type 9.
        bool extended;
        // Whether the number of a telephone with an IP protocol prints as address bytes: with
        // VZ039000 it doesn't yet, with VZ040000 it does.
        bool ipNumbers;
        int lines;
    };
    const QList<Case> cases = {
        {8, "VZ040000", true, true, 110},
        {8, "VZ039000", true, false, 110},
        {8, "VZ016000", false, false, 107},
        {9, "VJ041000", true, true, 90},
        // Characters that are no number read as 0: the plain firmware, no failure.
        {8, "VZ0x1000", false, false, 107},
        {9, "VJ", false, false, 87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        Start(c.type, c.version);
        VeskoRaw();
        PhonesGrid();
        EditAll(*vesko, {"CallBackT", "AccCodePravel", "AccNum", "InstCode", "UserCode", "SyTestPeriod"});
        Write(V("TelNo"), "5551,T2", 1);
        Write(V("TelNo"), "777", 3);
        SetByte(74, 0);
        SetByte(75, 5);  // telephone 2 reports to an IP address
        SetByte(76, 0);
        // The number of telephone 2 begins at 93, 16 bytes after the first at 77. Its four bytes
        // print as C0A8010A under "(78)" when ipNumbers is set.
        for (int k = 0; k < 4; ++k)
            SetByte(93 + k, QByteArray::fromHex("C0A8010A")[k]);
        Write(V("SyTestPeriod"), "12");
        Write(V("UserCode"), "9876");
        Build();
        ASSERT_EQ(store.ItemCount(), c.lines);

        // Index of the first telephone line. Type 9 hides 20 bytes and its list is 20 lines
        // shorter, hence 94 and 74, yet the number in the brackets is 77 for both.
        const int phonesLine = c.type == 8 ? 94 : 74;
        EXPECT_EQ(Line(phonesLine - 1), "Telephone Numbers");
        EXPECT_EQ(Line(phonesLine), "(77) 5551BE2");
        EXPECT_EQ(Descr(phonesLine), "Primary") << "the grid's row titles";
        EXPECT_EQ(Descr(phonesLine + 1), "Duplicate");
        EXPECT_EQ(Descr(phonesLine + 2), "Backup");
        EXPECT_EQ(Line(phonesLine - 5), "(74) 00");
        EXPECT_EQ(Descr(phonesLine - 5), "Primary");
        EXPECT_EQ(Line(phonesLine - 4), "(75) 05");
        EXPECT_EQ(Descr(phonesLine - 3), "Backup");
        if (c.ipNumbers) {
            EXPECT_EQ(Line(phonesLine + 1), "(78) C0A8010A");
        } else {
            EXPECT_FALSE(Line(phonesLine + 1).contains("C0A8")) << Line(phonesLine + 1).toStdString();
        }
        EXPECT_EQ(Line(phonesLine + 2), "(79) 777");
        EXPECT_EQ(Descr(phonesLine + 3), "Pravel Callback");
        // After the callback number at +3 each location takes a gap line, a heading and a value:
        // 81 is at +6, 82 at +9 and 83 at +12. With the periodic test, 84 ends the list at +15.
        EXPECT_EQ(Numbered(83), phonesLine + 12) << "the installer code";
        // The user codes at 147 lie in the bytes that are never listed.
        EXPECT_EQ(Lines().filter("9876").size(), 0);
        if (c.extended) {
            EXPECT_EQ(Line(c.lines - 2), "Periodic Test");
            EXPECT_EQ(Line(c.lines - 1), "(84) 12");
            EXPECT_EQ(Descr(c.lines - 1), "Hours (0=30 minutes)");
        } else {
            EXPECT_EQ(Line(c.lines - 1).left(5), "(83) ");
        }
        for (const QString& line : Lines())
            EXPECT_FALSE(line.startsWith("(85)")) << "nothing after the periodic test";
        TearDown();
    }
}

TEST_F(ParValLines, ATechnicianSeesNoCodeBlocks)
{
    struct Case {
        int type;
        QString version;
        int lines;
        bool accountShown;
    };
    const QList<Case> cases = {
        {1, "", 75, true},
        {4, "", 95, true},
        {8, "VZ016000", 101, true},
        {8, "VZ040000", 101, false},
    };
    // Each code takes a gap line, a heading and a value with it, so two codes cost 6 lines: 81
    // becomes 75, 101 becomes 95 and 107 becomes 101. The extended firmware loses the account
    // number as well, so 110 becomes 101.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Start(c.type, c.version);
        if (c.type == 1) {
            QuimboScreen();
        } else {
            VeskoRaw();
            if (c.type == 4)
                EditAll(*vesko, {"PrimTelNo", "BackTelNo"});
            else
                PhonesGrid();
            EditAll(*vesko, {"CallBackT", "AccCodePravel", "AccNum", "InstCode", "SyTestPeriod"});
        }
        Build(4, true);
        ASSERT_EQ(store.ItemCount(), c.lines);
        const QStringList lines = Lines();
        EXPECT_FALSE(lines.contains("Pravel Access Code"));
        EXPECT_FALSE(lines.contains("Installer Code"));
        EXPECT_EQ(lines.contains("Account Number"), c.accountShown);
        EXPECT_TRUE(lines.contains("Telephone Numbers"));
        if (c.accountShown) {
            EXPECT_EQ(lines.last().left(1), "(") << "the account number ends the list";
            EXPECT_EQ(lines[lines.size() - 2], "Account Number");
        }
        if (!c.accountShown) {
            EXPECT_EQ(lines[lines.size() - 2], "Periodic Test");
            // The periodic test keeps the number 84 though 81 to 83 are gone from the list.
            EXPECT_TRUE(lines.last().startsWith("(84) "));
            EXPECT_EQ(Descr(c.lines - 1), "Hours (0=30 minutes)");
            EXPECT_EQ(lines[lines.size() - 4].left(5), "(80) ") << "the callback number before the gap line";
        }
        TearDown();
    }
}

TEST_F(ParValLines, ATechnicianSeesThePeriodicTestRenumberedBelowTheRemovedCodes)
{
    // A screen whose locations bring the periodic test to number 86: zone 3 hidden, and two
    // one-byte locations where the callback number would lie, the second without a neighbour.
    for (bool restricted : {false, true}) {
        SCOPED_TRACE(restricted);
        Start(8, "VZ040000");
        VeskoRaw();
        // Takes the place of CallBackT, which gets no editor in this test: bytes 125 and 126 bring
        // two locations where that number would bring one.
        Raw(125, 126);
        PhonesGrid();
        screen->findChild<TParEdit*>(QStringLiteral("Bytes6"))->hide();
        EditAll(*vesko, {"AccCodePravel", "AccNum", "InstCode", "SyTestPeriod"});
        Write(V("SyTestPeriod"), "12");
        Build(4, restricted);
        const QStringList lines = Lines();
        ASSERT_EQ(lines.size(), restricted ? 101 : 110);
        // The full list prints the number that counting the locations leads to, 86; the
        // technician's list prints 84 for the same screen. The value under it is the same in both.
        EXPECT_EQ(lines.last(), restricted ? "(84) 12" : "(86) 12");
        EXPECT_EQ(Descr(lines.size() - 1), "Hours (0=30 minutes)");
        EXPECT_EQ(lines[lines.size() - 2], "Periodic Test");
        TearDown();
    }
}

TEST_F(ParValLines, ListingJumpsOverTheUnusedBytesOnlyFromInsideThem)
{
    // Type 7: the callback number lies at 157 and the codes after it; each prints once.
    Start(7);
    // Bytes 0 to 92 take the numbers up to 92; the eight parameters follow as 93 to 100 without a
    // break, though their addresses leave gaps.
    Raw(0, 92);
    EditAll(*vesko, {"PrimTelNo", "BackTelNo", "SMS_CS", "SMS_FM", "CallBackT", "AccCodePravel", "AccNum",
                     "InstCode"});
    Write(V("CallBackT"), "4443");
    Write(V("AccCodePravel"), "1234");
    Build();
    ASSERT_EQ(store.ItemCount(), 124);
    EXPECT_EQ(ValueOf(92), Hex(92));
    EXPECT_EQ(Descr(Numbered(96)), "SMS Follow me");
    EXPECT_EQ(ValueOf(97), "4443");
    EXPECT_EQ(Descr(Numbered(97)), "Pravel Callback");
    EXPECT_EQ(ValueOf(98), "1234");
    EXPECT_NE(Numbered(99), -1);
    EXPECT_EQ(Line(123).left(6), "(100) ");
    EXPECT_EQ(Lines().filter("4443").size(), 1);
    EXPECT_EQ(Lines().filter(QRegularExpression("^\\(\\)$")).size(), 0);
}

TEST_F(ParValLines, MoreValuesThanNumberedLinesStopAtTheEndOfTheList)
{
    Start(1);
    QuimboScreen();
    // Adds shown locations for which the template has no numbered line; the values past 59 are
    // dropped and the 81 lines stay.
    EditAll(*quimbo, {"UserCode", "DurCode"});
    Build();
    ASSERT_EQ(store.ItemCount(), 81);
    EXPECT_EQ(Line(80).left(5), "(59) ");
    EXPECT_EQ(Numbered(60), -1);
}

TEST_F(ParValLines, TypesWithoutATemplateAndAnEmptyImageBuildNoLines)
{
    Start(1);
    QuimboScreen();
    // Changed after Start, so image, maps and screen stay those of type 1 and the choice of the
    // template alone differs.
    type_ = 3;
    Build();
    EXPECT_EQ(store.ItemCount(), 0);
    type_ = 1;
    // An empty image has no byte to list. The template of type 1 still gives its 81 lines, with
    // nothing in the brackets.
    data1->ParData->SetBuffer(QByteArray());
    Build();
    EXPECT_EQ(store.ItemCount(), 81);
    EXPECT_EQ(Line(1), "()");
}

// --- through the main window's Print command ---------------------------------------------------------

class ParValPrint : public ReportsTest {};

TEST_F(ParValPrint, PrintsTheFileWithTheModelTitleAndEveryLocationItsScreenShows)
{
    StartProgram();
    struct Case {
        int type;
        int size;
        QString version;
        int lastRaw;
    };
    const QList<Case> cases = {{1, 118, "S150", 10}, {4, 138, "S1.10", 73}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each byte of this pattern holds its own address, as the values expected below show: byte
        // 3 prints 03, byte 10 prints 0A and byte 73 prints 49.
        OpenFile(AddFile(QStringLiteral("Shop %1").arg(c.type), c.type, Pattern(c.size, 0), c.version, "0123456"));
        ASSERT_TRUE(Trigger("FilePrint"));
        // The report form is gone once the command returns, so the second file starts with a new
        // one.
        EXPECT_EQ(DynFormInstance(QStringLiteral("repParVal")), nullptr);
        const QString text = PrintedText();
        ASSERT_FALSE(text.isEmpty());

        const QString model = CPModelName(Data1->CPPar->FieldByName("CP_Name").AsString(), c.type, c.version);
        const QString title = c.type == 1 ? QStringLiteral("Quimbo Parameter List") : model + " Parameter List";
        EXPECT_TRUE(text.contains(title)) << text.left(600).toStdString();
        if (c.type != 1) {
            EXPECT_FALSE(text.contains("Quimbo"));
        }
        EXPECT_TRUE(text.contains("0123456"));
        EXPECT_TRUE(text.contains("Communication Attempts"));
        EXPECT_TRUE(text.contains("Telephone Numbers"));

        // The bytes the report writes out itself, then the locations of the docked screen.
        EXPECT_TRUE(text.contains(QRegularExpression("\\(00\\) 00\\b")));
        // Byte 1 is 0x01, so bit 0 alone is set and the digits are 00001; byte 2 is 0x02, bit 1,
        // and gives 00010.
        EXPECT_TRUE(text.contains(QRegularExpression("\\(01\\) 00001\\b"))) << "byte 1 as option digits";
        EXPECT_TRUE(text.contains(QRegularExpression("\\(02\\) 00010\\b")));
        EXPECT_TRUE(text.contains(QRegularExpression("\\(03\\) 03\\s+Zone 1")));
        const QString hex = QStringLiteral("%1").arg(c.lastRaw, 2, 16, QLatin1Char('0')).toUpper();
        const QString last = QStringLiteral("\\(%1\\) %2\\b").arg(c.lastRaw).arg(hex);
        EXPECT_TRUE(text.contains(QRegularExpression(last))) << last.toStdString();
        // The first location after the bytes the report writes out itself: 11 for type 1, 74 for
        // type 4. Its number is checked here, not its value.
        EXPECT_TRUE(text.contains(QStringLiteral("(%1) ").arg(c.lastRaw + 1)));
        EXPECT_FALSE(text.contains("()")) << "every location has its value";
    }
    EXPECT_EQ(pdf.printed, 2);
}

}  // namespace
}  // namespace pravel::test
