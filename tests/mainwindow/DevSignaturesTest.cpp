// The wireless panels' device signatures and language tables in the main window: the texts of a
// device's codes, the grid and header rows from the names block, the copies from the link's
// hardware information into the names block after an Upload, and the language test before a
// Download.

#include "MainFixture.h"

#include "foundation/ColGrid.h"
#include "link/Identify.h"
#include "link/LinkState.h"
#include "mainwindow/DevSignatures.h"
#include "mainwindow/WirelessScreenApi.h"
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParamModule.h"

#include <QLabel>

using namespace pravel;
using namespace pravel::test;

namespace {

constexpr int kNamesSize = 9444;

QByteArray Record(const char* bytes)
{
    return QByteArray(bytes, 15);
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (const int v : values)
        b += char(v);
    return b;
}

// A wireless screen with the signature grid and what the main window tells it.
class FakeWirelessScreen : public FakeScreen, public WirelessScreenApi {
public:
    FakeWirelessScreen(const QString& name, QStringList* log, int level, int languageClass)
        : FakeScreen(name, log, true, QStringLiteral("1234"), level), languageClass_(languageClass)
    {
        grid = new TColGrid(this);
        grid->setObjectName(QStringLiteral("HWDevSignatures"));
        for (int c = 0; c < 9; ++c)
            grid->AddColumn(QStringLiteral("col%1").arg(c));
    }
    int GetLanguageClass() const override { return languageClass_; }
    void SetSigDevFlag(bool on) override { sigDevFlag = on; }

    TColGrid* grid = nullptr;
    bool sigDevFlag = false;

private:
    int languageClass_;
};

// A language table of the new layout from its marker on.
QByteArray NewTable(const QByteArray& text, const QByteArray& languageCodes, const QByteArray& setCodes)
{
    QByteArray t(1, '\0');
    t += char(text.size() & 0xFF);
    t += char(text.size() >> 8);
    t += text + char(languageCodes.size()) + languageCodes + char(setCodes.size()) + setCodes;
    return t;
}

QByteArray Field(const char* name)
{
    return QByteArray(name).leftJustified(16, ' ');
}

class DevSignaturesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        StartData();
        newest = std::make_unique<TParamWLe10>();
        older = std::make_unique<TParamWLess>();
    }
    void TearDown() override
    {
        Link().Reset();
        SetConnectedPanelInfo(QByteArray());
        MainWindowTest::TearDown();
        newest.reset();
        older.reset();
    }

    // A window with a type-10 (or 11, 15) file open on a wireless screen of the test.
    TMainForm& OpenWireless(int type, const QString& version = QStringLiteral("S2.13.05"), int level = 2, int languageClass = 1)
    {
        const QString screen = type == 11 || type == 6 ? QStringLiteral("panWLess_6") : QStringLiteral("panWLess_10");
        RegisterDynForm(DynForms().Values(screen).toInt(), [this, screen, level, languageClass] {
            auto* s = new FakeWirelessScreen(screen, &screenLog, level, languageClass);
            lastScreen = s;
            return s;
        });
        TMainForm& w = ActiveWindow();
        OpenThroughMenu(AddFile(QStringLiteral("Shop %1").arg(++files_), type, version));
        return w;
    }

    void SetNames(const QByteArray& names)
    {
        data->Names->SetBuffer(names);
        data->Names->SetModified(false);
    }

    TDataInfo* Hardware(TDataModule& map, const QByteArray& bytes, bool readNow)
    {
        auto* hw = qobject_cast<TDataInfo*>(FindModuleComponent(&map, QStringLiteral("HWVerInfo")));
        EXPECT_NE(hw, nullptr);
        hw->SetBuffer(bytes);
        hw->SetModified(readNow);
        return hw;
    }

    // The link's description of the connected panel with its language record.
    static void Connected(int type, const QString& version, const QByteArray& languageRecord)
    {
        Link().LinkPanelType = type;
        Link().FirmwareVersionText.Set(version.toLatin1());
        QByteArray info(cpi::kSize, '\0');
        info.replace(cpi::InfoBytes + 4, languageRecord.size(), languageRecord);
        SetConnectedPanelInfo(info);
    }

    // The window's language test for the panel connected as given; the window goes then.
    bool MatchesThenClose(int type, const QString& version, const QByteArray& languageRecord)
    {
        Connected(type, version, languageRecord);
        const bool matches = main->LanguageMatchesPanel();
        main.reset();
        ResetDynForms();
        return matches;
    }

    QLabel* Label(const char* name, int n) { return main->findChild<QLabel*>(QLatin1String(name) + QString::number(n)); }

    std::unique_ptr<TParamWLe10> newest;
    std::unique_ptr<TParamWLess> older;
    FakeWirelessScreen* lastScreen = nullptr;

private:
    int files_ = 0;
};

// --- texts ------------------------------------------------------------------------------------

TEST(DevSignatureTexts, CodesAndCellsOfARecord)
{
    struct Code {
        uchar b0, b1, b2;
        const char* code;
        const char* hex;
    };
    const Code codes[] = {
        {0x05, 0x01, 0x02, "005|0102", "05 01 02 "},
        {0x45, 0x4E, 0xFF, "EN", "45 4E "},
        {0x5B, 0xFF, 0xFF, "5B ", "5B "},          // '[' is no letter of a language code
        {0x40, 0xFF, 0x00, "064|FF00", "40 00 "},  // 64 is still a number
        {0x7B, 0x41, 0x42, "7B 41 42 ", "7B 41 42 "},
        {0xFF, 0xFF, 0xFF, "", ""},
        {0x9A, 0x01, 0x02, "9A 01 02 ", "001|0102"},  // 154 numbers the default sets from 1
        {0x99, 0x01, 0x02, "99 01 02 ", "99 01 02 "},
        {0x10, 0xFF, 0x20, "016|FF20", "10 20 "},
    };
    for (const Code& c : codes) {
        SCOPED_TRACE(QByteArray(reinterpret_cast<const char*>(&c.b0), 3).toHex(' ').toStdString());
        EXPECT_EQ(devsign::FormatDeviceCode(c.b0, c.b1, c.b2), QLatin1String(c.code));
        EXPECT_EQ(devsign::FormatDeviceCodeHex(c.b0, c.b1, c.b2), QLatin1String(c.hex));
    }

    // The control panel of types 10 and 15 splits its hardware code: byte 13 alone, and a
    // revision letter and digit from the halves of byte 14 when the high half is 1 to 14.
    struct Panel {
        uchar byte14;
        bool newest;
        const char* column7;
        const char* column8;
    };
    const Panel panels[] = {
        {0x23, true, "01", "B3"}, {0x1A, true, "01", "A:"}, {0xE9, true, "01", "N9"},
        {0x03, true, "01", ""},   {0xF3, true, "01", ""},   {0x23, false, "0123", ""},
    };
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.byte14);
        QByteArray record = Record("CP\x02\x13\x05\x05\x01\x02\x9A\x01\x02\x11\x22\x01\x00");
        record[14] = char(p.byte14);
        const QStringList cells = devsign::SignatureCells(record, true, p.newest, "N/A");
        EXPECT_EQ(cells, QStringList({"CP", " 2.13.05", "005|0102", "001|0102", "11", "22", p.column7, p.column8}));
    }
    // Another device shows its whole hardware code and nothing in the last column; a known slot
    // without a device is "not available".
    EXPECT_EQ(devsign::SignatureCells(Record("KP\x1A\x04\x02\x45\x4E\xFF\x10\xFF\x20\x00\x07\x02\x23"), false, true, "N/A"),
              QStringList({"KP", "1A.04.02", "EN", "10 20 ", "00", "07", "0223", ""}));
    EXPECT_EQ(devsign::SignatureCells(QByteArray(15, '\0'), true, true, "N/A"), QStringList({"N/A", "", "", "", "", "", "", ""}));
    EXPECT_EQ(devsign::HeaderVersionText(Record("KP\x01\x04\x02\x45\x4E\xFF\x10\xFF\x20\x00\x07\x02\x23"), false), "KP  1.04");
    EXPECT_EQ(devsign::HeaderVersionText(Record("CP\x02\x13\x05\x05\x01\x02\x9A\x01\x02\x11\x22\x01\x23"), true), "CP  2.13.05");
}

// --- the grid and the header ---------------------------------------------------------------------

// Records by slot: 0 the control panel, 2 PSTN known but absent, 5 a keypad, 20 the TU interface,
// 21 the communication module with its GSM engine; every other slot blank.
QByteArray FixtureNames()
{
    QByteArray names(kNamesSize, char(0xFF));
    const auto put = [&](int slot, const QByteArray& record) { names.replace(512 + 15 * slot, 15, record); };
    put(0, Record("CP\x02\x13\x05\x05\x01\x02\x9A\x01\x02\x11\x22\x01\x23"));
    put(2, QByteArray(15, '\0'));
    put(5, Record("KP\x01\x04\x02\x45\x4E\xFF\x10\xFF\x20\x00\x07\x02\x23"));
    put(20, Record("TU\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x07\x40"));
    put(21, Record("CM\x03\x02\x01\x00\x00\x00\x00\x00\x00\x00\x10\x03\x05"));
    // A record whose default-set bytes alone are filled is still blank.
    put(13, Record("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01\x02\x03\xFF\xFF\xFF\xFF"));
    return names;
}

TEST_F(DevSignaturesTest, TheGridAndTheHeaderShowTheFilesDevicesInSlotOrderWithoutGaps)
{
    TMainForm& w = OpenWireless(10);
    ASSERT_NE(lastScreen, nullptr);
    SetNames(FixtureNames());
    w.ShowDevSignatures();

    TColGrid* grid = lastScreen->grid;
    QStringList captions;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        captions << grid->ColumnCaption(c);
    EXPECT_EQ(captions, QStringList({"Name", "Abbreviation", "Version", "Language", "Defaults", "SWHW", "Features", "QZHF", "QZHV"}));
    QList<QStringList> rows;
    for (int r = 0; r < grid->RowCount(); ++r)
        rows << grid->Rows()->Row(r).texts;
    const QList<QStringList> expected = {
        {"CP", "CP", " 2.13.05", "005|0102", "001|0102", "11", "22", "01", "B3"},
        {"PSTN", "N/A", "", "", "", "", "", "", ""},
        {"WRKPD1", "KP", " 1.04.02", "EN", "10 20 ", "00", "07", "0223", ""},
        {"TU Interface", "TU", " 1.00.01", "000|0000", "00 00 00 ", "00", "00", "0740", ""},
        {"CM", "CM", " 3.02.01", "000|0000", "00 00 00 ", "00", "10", "0305", ""},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(grid->statusTip(), "CP QZHW Hex: 0123") << "the control panel's hardware code goes to the status bar";
    EXPECT_TRUE(grid->toolTip().isEmpty());
    EXPECT_TRUE(lastScreen->sigDevFlag) << "a TU interface is attached";

    // The header: the control panel's version in the version row, then the devices in order.
    EXPECT_EQ(w.CurDevSignVerCPLabel->text(), "CP  2.13.05");
    const QStringList names = {"PSTN", "WRKPD1", "TU Interface", "CM"};
    const QStringList versions = {"N/A", "KP  1.04", "TU  1.00", "CM  3.02"};
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Label("DevSignLabel", n)->text(), names.value(n - 1));
        EXPECT_EQ(Label("DevSignVerLabel", n)->text(), versions.value(n - 1));
        EXPECT_EQ(Label("DevSignLabel", n)->isHidden(), n > 4);
        EXPECT_EQ(Label("DevSignVerLabel", n)->isHidden(), n > 4);
    }
    EXPECT_EQ(Label("DevSignVerLabel", 4)->toolTip(), "GSM Engine: MC55i version 3.05");
    EXPECT_TRUE(Label("DevSignVerLabel", 2)->toolTip().isEmpty());

    // A file without devices: the grid empties, every device row goes and the version row
    // shows the file's version.
    SetNames(QByteArray(kNamesSize, char(0xFF)));
    lastScreen->sigDevFlag = false;
    w.ShowDevSignatures();
    EXPECT_EQ(grid->RowCount(), 0);
    EXPECT_TRUE(grid->statusTip().isEmpty());
    EXPECT_FALSE(lastScreen->sigDevFlag);
    EXPECT_EQ(w.CurDevSignVerCPLabel->text(), "S2.13.05");
    for (int n = 1; n <= 12; ++n)
        EXPECT_TRUE(Label("DevSignLabel", n)->isHidden() && Label("DevSignVerLabel", n)->isHidden()) << n;
}

TEST_F(DevSignaturesTest, TheHeaderPanelEndsBelowTheLastDeviceOfTheFirstColumn)
{
    TMainForm& w = OpenWireless(10);
    // The first n slots filled with a device each.
    const auto heightWith = [&](int devices) {
        QByteArray names(kNamesSize, char(0xFF));
        for (int slot = 0; slot < devices; ++slot)
            names.replace(512 + 15 * slot, 15, Record("ZE\x01\x02\x03\x00\x00\x00\x00\x00\x00\x00\x00\x04\x10"));
        SetNames(names);
        w.ShowDevSignatures();
        return w.DevVersionsPanel->sizeHint().height();
    };
    const int none = heightWith(0);
    const int three = heightWith(3);
    const int seven = heightWith(7);
    EXPECT_LT(none, three);
    EXPECT_LT(three, seven);
    EXPECT_EQ(heightWith(13), seven) << "the second column stands beside the first";
    EXPECT_EQ(heightWith(24), seven) << "twelve devices fill the header; the grid lists the rest";
    EXPECT_EQ(lastScreen->grid->RowCount(), 24);
}

TEST_F(DevSignaturesTest, OnlyTheWirelessTypesThatReportSignaturesShowThem)
{
    // Type 11 shows its records in the older screen's grid, its control panel's hardware code
    // whole; TU interfaces concern the newest screen only.
    TMainForm& w = OpenWireless(11, "S213");
    SetNames(FixtureNames());
    w.ShowDevSignatures();
    ASSERT_EQ(lastScreen->grid->RowCount(), 5);
    EXPECT_EQ(lastScreen->grid->Text(0, 7), "0123");
    EXPECT_EQ(lastScreen->grid->Text(0, 8), "");
    EXPECT_FALSE(lastScreen->sigDevFlag);

    // A type-6 file shows none, and docking a file of another family hides the device rows.
    const int six = AddFile("Barn", 6, "S213");
    OpenThroughMenu(six);
    SetNames(FixtureNames());
    lastScreen->grid->Rows()->Clear();
    w.ShowDevSignatures();
    EXPECT_EQ(lastScreen->grid->RowCount(), 0);
    EXPECT_TRUE(Label("DevSignLabel", 1)->isHidden());
    EXPECT_EQ(w.CurDevSignVerCPLabel->text(), "S213");
}

// --- the names block after an Upload ---------------------------------------------------------------

TEST_F(DevSignaturesTest, AnUploadCopiesWhatTheLinkReadIntoTheNamesBlock)
{
    OpenWireless(10);
    QByteArray records(360, '\0');
    for (int i = 0; i < 360; ++i)
        records[i] = char(i * 7);
    // The old layout: three language names, then three default-set names, which the names block
    // keeps 16 bytes further on.
    const QByteArray oldTables = Field("ENGLISH") + Field("HEBREW") + Field("RUSSIAN") + Field("UK") + Field("IL") + Field("RU");
    const QByteArray newTable = NewTable(Field("EN") + "|" + Field("STD"), QByteArray("\x00\x04", 2), "\x07");
    // A table whose default-set codes would run past the hardware information.
    QByteArray cut = NewTable(QByteArray(8453 - 5 - 1, 'A'), "", "\x05");
    cut[cut.size() - 2] = char(2);
    const QByteArray whole = NewTable(QByteArray(8453 - 5, 'B'), "", "");
    const QByteArray languages("\x00\x04\x10\xFF\x01\x00\x02", 7);

    struct Case {
        const char* name;
        int connected;
        QByteArray tables;  // at hardware byte 490
        bool readNow;
        bool signatures;      // names 512 take the records
        qsizetype tableBytes; // names 992 take this many bytes of the tables
        bool languageBytes;   // names 5 take the link's language record
    };
    const Case cases[] = {
        {"old layout, read now", 10, oldTables, true, true, 96, true},
        {"old layout from an earlier connection", 10, oldTables, false, false, 0, false},
        {"new layout from an earlier connection", 15, newTable, false, false, newTable.size(), false},
        {"new layout, read now", 10, newTable, true, true, newTable.size(), true},
        {"a table that does not fit the hardware information is none", 10, cut, true, true, 0, true},
        {"a whole table as far as the names block reaches", 10, whole, false, false, kNamesSize - 992, false},
        {"type 11: the signatures alone", 11, oldTables, true, true, 0, false},
        {"type 6 reports no signatures", 6, oldTables, true, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connected(c.connected, "S2.13.05", languages);
        QByteArray hw(c.connected == 10 || c.connected == 15 ? 8943 : 586, char(0xEE));
        hw.replace(0, 360, records);
        hw.replace(490, std::min(c.tables.size(), hw.size() - 490), c.tables.left(hw.size() - 490));
        Hardware(c.connected == 10 || c.connected == 15 ? static_cast<TDataModule&>(*newest) : *older, hw, c.readNow);
        const QByteArray before(kNamesSize, char(0xFF));
        SetNames(before);

        main->SyncDevInfoToNames();
        main->SyncLangTablesToNames();
        const QByteArray names = data->Names->Buffer();
        ASSERT_EQ(names.size(), kNamesSize);
        EXPECT_EQ(names.mid(512, 360), c.signatures ? records : before.mid(512, 360));
        if (c.tableBytes == 96) {
            EXPECT_EQ(names.mid(992, 48), oldTables.left(48));
            EXPECT_EQ(names.mid(1040, 16), before.mid(1040, 16)) << "the unused field stays";
            EXPECT_EQ(names.mid(1056, 48), oldTables.mid(48));
        } else {
            EXPECT_EQ(names.mid(992, c.tableBytes), hw.mid(490, c.tableBytes));
            EXPECT_EQ(names.mid(992 + c.tableBytes), before.mid(992 + c.tableBytes));
        }
        EXPECT_EQ(names.mid(5, 7), c.languageBytes ? QByteArray("\xFE\x04\x10\xFF\x01\x00\x02", 7) : before.mid(5, 7));
        EXPECT_EQ(data->Names->Modified(), names != before);

        // Nothing changes a second time.
        data->Names->SetModified(false);
        main->SyncDevInfoToNames();
        main->SyncLangTablesToNames();
        EXPECT_FALSE(data->Names->Modified());
    }
}

// --- the language test before a Download -----------------------------------------------------------

TEST_F(DevSignaturesTest, TheOlderFamilyComparesTheLanguageClassOfTheFileWithThePanels)
{
    QByteArray withLanguages(kNamesSize, ' ');
    withLanguages.replace(5, 4, QByteArray("\x04\xFF\xFF\xFF", 4));
    QByteArray without(kNamesSize, ' ');
    without.replace(5, 4, QByteArray("\xFE\xFF\x00\xFF", 4));
    struct Case {
        const char* name;
        int type;
        int level;
        int fileClass;
        QByteArray panel;  // the first four bytes of the link's language record
        const QByteArray* names;
        bool matches;
    };
    const Case cases[] = {
        {"the same class", 6, 2, 4, QByteArray("\x01\x04\x00\xFF", 4), &withLanguages, true},
        {"another class", 6, 2, 16, QByteArray("\x01\x04\x00\xFF", 4), &withLanguages, false},
        {"another class, but the file holds no languages", 6, 2, 16, QByteArray("\x01\x04\x00\xFF", 4), &without, true},
        {"a panel of Latin languages only", 6, 2, 1, QByteArray("\x01\x02\x00\xFF", 4), &withLanguages, true},
        {"the last class code of the panel counts", 6, 2, 4, QByteArray("\x04\x10\x00\xFF", 4), &withLanguages, false},
        {"a first-level firmware is not tested", 6, 1, 16, QByteArray("\x04\x00\x00\xFF", 4), &withLanguages, true},
        {"type 11 numbers its Cyrillic class 15", 11, 2, 16, QByteArray("\x0F\x00\x00\xFF", 4), &withLanguages, true},
        {"type 6 does not", 6, 2, 16, QByteArray("\x0F\x00\x00\xFF", 4), &withLanguages, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWireless(c.type, "S213", c.level, c.fileClass);
        SetNames(*c.names);
        EXPECT_EQ(MatchesThenClose(c.type, "S213", c.panel), c.matches);
    }
    // Without the older screen nothing can be told.
    ActiveWindow();
    EXPECT_TRUE(MatchesThenClose(6, "S213", QByteArray("\x04\x00\x00\xFF", 4)));
}

TEST_F(DevSignaturesTest, TheNewestFamilyLooksForTheSelectedLanguageAmongThePanels)
{
    const auto* selected = qobject_cast<TParameter*>(FindModuleComponent(newest.get(), QStringLiteral("SyLangNew")));
    ASSERT_NE(selected, nullptr);
    // Old layout: the language bytes of the slots 0 to 3.
    QByteArray oldNames(kNamesSize, char(0xFF));
    oldNames.replace(5, 4, QByteArray("\xFE\x04\x21\xFF", 4));
    oldNames.replace(992, 16, Field("ENGLISH"));
    // New layout: two languages with their codes 2 and 0x21, and the language bytes 0, 2.
    QByteArray newNames(kNamesSize, char(0xFF));
    newNames.replace(5, 4, QByteArray("\xFE\x02\xFF\xFF", 4));
    const QByteArray table = NewTable(Field("FR") + Field("BG") + "|", QByteArray("\x02\x21", 2), "");
    newNames.replace(992, table.size(), table);
    QByteArray carries(8943, char(0xEE));  // the panel's table: codes 0, 2, 7
    const QByteArray panelTable = NewTable(Field("EN") + Field("FR") + Field("XX") + "|", QByteArray("\x00\x02\x07", 3), "");
    carries.replace(490, panelTable.size(), panelTable);
    QByteArray carriesBulgarian = carries;
    carriesBulgarian[490 + 3 + 49 + 3] = char(0x21);
    QByteArray runsPast = carries;  // its length runs past the block: no table
    runsPast[491] = char(0xFF);
    runsPast[492] = char(0x21);
    const QByteArray oldHw(8943, 'E');  // a name's first byte: the old layout

    struct Case {
        const char* name;
        int type;
        const char* version;  // S5.01.00 has feature 64 on type 10
        int selected;
        const QByteArray* names;
        const QByteArray* hw;
        QByteArray panel;  // the link's language codes
        bool matches;
    };
    const Case cases[] = {
        {"old layout: slot 0, kept as 254, is code 0", 10, "S2.13.05", 0, &oldNames, &oldHw, Bytes({0x00, 0x00, 0x05}), true},
        {"old layout: slot 1 is code 4", 10, "S2.13.05", 1, &oldNames, &oldHw, Bytes({0x00, 0x00, 0x05}), false},
        {"old layout: the panel carries code 4", 10, "S2.13.05", 5, &oldNames, &oldHw, Bytes({0x00, 0x04, 0x05}), true},
        {"old layout: an empty slot", 10, "S2.13.05", 3, &oldNames, &oldHw, Bytes({0xFF, 0x00, 0x05}), false},
        {"new layout: the slot's code among the panel's", 10, "S2.13.05", 1, &newNames, &carries, Bytes({0x09, 0x09, 0x09}), true},
        {"new layout: slot 0 is code 0", 10, "S2.13.05", 4, &newNames, &carries, Bytes({0x09, 0x09, 0x09}), true},
        {"new layout: an empty slot", 10, "S2.13.05", 2, &newNames, &carries, Bytes({0xFF, 0x09, 0x09}), false},
        {"feature 64: the image holds the code", 10, "S5.01.00", 7, &newNames, &carries, Bytes({0x09, 0x09, 0x09}), true},
        {"feature 64: a code the panel lacks", 10, "S5.01.00", 1, &newNames, &carries, Bytes({0x01, 0x09, 0x09}), false},
        {"type 15: the position in the file's table", 15, "S2.13.05", 1, &newNames, &carriesBulgarian, Bytes({0x09}), true},
        {"type 15: a position past the file's table", 15, "S2.13.05", 2, &newNames, &carries, Bytes({0x09}), false},
        {"the panel's table does not fit: its language codes decide", 10, "S2.13.05", 1, &newNames, &runsPast, Bytes({0x02, 0x09, 0x09}), true},
        {"the panel's table does not fit, and its codes lack it", 10, "S2.13.05", 1, &newNames, &runsPast, Bytes({0x00, 0x09, 0x09}), false},
        {"an old-layout panel: its language codes decide", 10, "S2.13.05", 1, &newNames, &oldHw, Bytes({0x00, 0x09, 0x02}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWireless(c.type, QLatin1String(c.version));
        SetNames(*c.names);
        data->ParData->Bytes()[selected->Address()] = uchar(c.selected);
        Hardware(*newest, *c.hw, true);
        EXPECT_EQ(MatchesThenClose(c.type, QLatin1String(c.version), c.panel), c.matches);
    }

    // Without the newest screen, and for the other types, nothing can be told.
    ActiveWindow();
    EXPECT_TRUE(MatchesThenClose(10, "S2.13.05", QByteArray("\x05\x05\x05", 3)));
    ActiveWindow();
    EXPECT_TRUE(MatchesThenClose(2, "S2.13", QByteArray("\x05\x05\x05", 3)));
}

}  // namespace
