// The communication and internet pages of the older wireless screen: the report lines' protocol,
// interface and account rules, the telephone entries, the IP addresses, the SSL marker of the
// alarm server's file name and the address the page shows and opens.

#include "tests/screens/WLess6Fixture.h"

#include "foundation/Utils.h"

#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QUrl>

using namespace pravel;
using namespace pravel::test;

namespace {

const QString kType6Plain = "S2.05";      // feature 9 (telephone "*"), no 15
const QString kType6Repeaters = "S2.07";  // 15 without 18
const QString kType6Keyfobs = "S2.11";    // 15 and 18
const QString kType11 = "S0.40.05";

constexpr int kProtocolByte = 85;  // type 6: protocol (bits 0-4) and interface of line 1

// Picks a line of a lookup editor's list; true when the entry is refused.
bool Pick(TParEdit* e, const QString& name)
{
    e->ViewCombo();
    QListWidget* list = e->ComboList();
    const QList<QListWidgetItem*> found = list ? list->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem*>();
    EXPECT_EQ(found.size(), 1) << name.toStdString();
    if (found.size() != 1)
        return true;
    list->setCurrentItem(found[0]);
    e->ComboClick();
    QApplication::setActiveWindow(e->window());
    QCoreApplication::processEvents();
    return e->ErrorCheck();
}

// Catches what the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class WLess6Comm : public WLess6Pages {
protected:
    // The grid's editor on a cell, reached along its column (the first cells of a line may be
    // closed).
    TParEdit* Reach(TParamGrid* g, int col, int row)
    {
        QApplication::setActiveWindow(g->window());
        g->setFocus();
        QCoreApplication::processEvents();
        g->SetCol(col);
        g->SetRow(row);
        EXPECT_EQ(g->Col(), col);
        EXPECT_EQ(g->Row(), row);
        return g->PEditor();
    }
    // Sets a report line's interface as its lookup value (the lists of the last load).
    void SetInterface(int row, int value)
    {
        TParameter* p = Param("CoInterf");
        p->SetLookUpIndex(FindEntryByValue(&p->GetLookUpList(), value));
        QString t;
        ASSERT_EQ(p->UpdValues(t, row, 'W'), UpdResult::Ok);
    }
};

// --- report lines ---------------------------------------------------------------------------------

TEST_F(WLess6Comm, TheProtocolOfAReportLineDecidesItsInterface)
{
    const struct Case {
        int type;
        QString version;
        int row, protocolBefore, interfaceBefore;
        const char* protocol;
        const char* interface;
        bool free;
    } cases[] = {
        {6, kType6Repeaters, 2, 1, 0, "Contact ID", "PSTN", false},
        {6, kType6Repeaters, 2, 0, 1, "SIA", "PSTN", true},
        {6, kType6Repeaters, 2, 0, 0, "SIA", "GSM", true},
        {6, kType6Repeaters, 3, 1, 1, "SMS SIA", "GSM", false},
        {6, kType6Repeaters, 1, 0, 1, "TWA Follow Me", "PSTN", true},
        // Feature 18: Contact ID keeps the interface and lets it be chosen.
        {6, kType6Keyfobs, 2, 1, 0, "Contact ID", "GSM", true},
        {6, kType6Keyfobs, 2, 1, 1, "Contact ID", "PSTN", true},
        // The broadband variant: line 1 reports over the LAN, the others over the telephone line.
        {11, kType11, 1, 1, 1, "IP Interface", "LAN", false},
        {11, kType11, 2, 3, 0, "SIA", "PSTN", false},
        {11, kType11, 3, 1, 0, "Contact ID", "PSTN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 line %3 %4").arg(c.type).arg(c.version).arg(c.row).arg(c.protocol).toStdString());
        // The line's byte where the type's layout puts it.
        Prepare(c.type);
        Open(c.version, "CommTab");
        const int address = Param("CoProt")->GetAddress(c.row);
        Prepare(c.type, [&] {
            SetByte(address, c.protocolBefore);
            SetInterface(c.row, c.interfaceBefore);
        });
        Open(c.version, "CommTab");
        TParamGrid* commun = Grid("Commun");
        const QByteArray before = data1.ParData->Buffer();
        ASSERT_FALSE(Pick(Reach(commun, 2, c.row), c.protocol));
        EXPECT_EQ(Read("CoProt", c.row), c.protocol);
        EXPECT_EQ(Read("CoInterf", c.row), c.interface);
        EXPECT_EQ(commun->GetEditText(3, c.row), c.interface);
        EXPECT_EQ(commun->CellEnabled(3, c.row), c.free);
        // Only the line's own byte changes.
        const QByteArray after = data1.ParData->Buffer();
        for (int i = 0; i < kImageSize; ++i) {
            if (i != address)
                ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
        // LAN is never offered by hand, but shown where a protocol set it.
        bool canSelect = true;
        Screen().CommunSelectCell(commun, 3, c.row, canSelect);
        EXPECT_EQ(Param("CoInterf")->GetLookUpList().IndexOf(QStringLiteral("LAN=2")), -1);
        Screen().CommunSelectCell(commun, 1, c.row, canSelect);
        EXPECT_EQ(Param("CoInterf")->GetLookUpList().IndexOf(QStringLiteral("LAN=2")) >= 0, c.type == 11);
    }
}

TEST_F(WLess6Comm, TheBroadbandVariantsFirstLineOffersOnlyTheIpInterface)
{
    Prepare(11);
    Open(kType11, "CommTab");
    TParamGrid* commun = Grid("Commun");
    Cell(commun, 2, 1);
    EXPECT_EQ(Param("CoProt")->GetLookUpList().Lines(), QStringList{"IP Interface=5"});
    Cell(commun, 2, 2);
    EXPECT_EQ(Param("CoProt")->GetLookUpList().Lines(), QStringList({"SIA=1", "Contact ID=3", "TWA Follow Me=4"}));
}

TEST_F(WLess6Comm, ContactIdClearsAnAccountWithAnAOnlyWhenTheInstallerAgrees)
{
    const QString question = "Protocol does not allow 'A' in the account number. The number will be cleared ?";
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        Prepare(6, [&] {
            SetByte(kProtocolByte, 1);
            Write("CoAccount", 1, "1A000000");
        });
        Open(kType6Repeaters, "CommTab");
        TParamGrid* commun = Grid("Commun");
        // The account takes A only while the line does not report Contact ID.
        Cell(commun, 4, 1);
        EXPECT_EQ(Param("CoAccount")->Range()[0], "[0-9],[A-F]");
        prompter.AnswerMessage(answer);
        const bool refused = Pick(Cell(commun, 2, 1), "Contact ID");
        EXPECT_EQ(LastMessage(), question);
        EXPECT_EQ(refused, answer == mrNo);
        if (answer == mrNo) {
            commun->PEditor()->setText(QStringLiteral("SIA"));
            EXPECT_EQ(Read("CoProt"), "SIA");
            EXPECT_EQ(Read("CoAccount"), "1A000000");
            continue;
        }
        EXPECT_EQ(Read("CoProt"), "Contact ID");
        EXPECT_FALSE(Read("CoAccount").contains('A'));
        EXPECT_EQ(commun->GetEditText(4, 1), Read("CoAccount"));
        Cell(commun, 4, 1);
        EXPECT_EQ(Param("CoAccount")->Range()[0], "[0-9],[B-F]");
    }
}

TEST_F(WLess6Comm, TelephoneAndAccountEntries)
{
    Prepare(6, [&] { Write("CoCBTel", 1, "5551234 99"); });
    Open(kType6Plain, "CommTab");
    // The callback number the panel padded is cut at its blank, and the file stays unchanged.
    EXPECT_EQ(Editor("CBTelNo")->text(), "5551234");
    EXPECT_EQ(Read("CoCBTel"), "5551234");
    EXPECT_FALSE(data1.ParData->Modified());

    // Pause and tone, and the account's hexadecimal digits, are typed in upper case.
    EXPECT_FALSE(Enter(Editor("ServiceTel"), "5p12t3"));
    EXPECT_EQ(Read("CoServTel"), "5P12T3");
    TParamGrid* commun = Grid("Commun");
    EXPECT_FALSE(Enter(Cell(commun, 1, 2), "7t7"));
    EXPECT_EQ(Read("CoTel", 2), "7T7");

    // "**" is no telephone number where the panel takes "*".
    prompter.AnswerMessage(mrOk);
    EXPECT_TRUE(Enter(Cell(commun, 1, 1), "12**3"));
    EXPECT_EQ(LastMessage(), "'**' is not allowed in the telephone number.");
    EXPECT_FALSE(Enter(commun->PEditor(), "12*3"));
    EXPECT_EQ(Read("CoTel", 1), "12*3");
}

// --- internet page ----------------------------------------------------------------------------------

TEST_F(WLess6Comm, IpAddressesAreFourPartsPaddedToThreeDigits)
{
    const struct {
        const char* entry;
        const char* stored;  // empty: refused
    } cases[] = {
        {"1.2.3.4", "001.002.003.004"}, {"192.168.1.2", "192.168.001.002"}, {"255.255.255.0", "255.255.255.000"},
        {"10.0.0.300", ""}, {"1.2.3", ""}, {"1.2.3.4.5", ""}, {"1..3.4", ""}, {"1.2.3.1000", ""},
    };
    Prepare(11, [&] { Write("IPAddr", 1, "010.000.000.001"); });
    Open(kType11, "TabInternet");
    TParEdit* ip = Editor("IPAddr");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString before = Read("IPAddr");
        if (!*c.stored)
            prompter.AnswerMessage(mrOk);
        const bool refused = Enter(ip, QLatin1String(c.entry));
        EXPECT_EQ(refused, !*c.stored);
        if (refused) {
            EXPECT_EQ(LastMessage(), "Invalid value for IP Address.");
            EXPECT_EQ(Read("IPAddr"), before);
            ip->setText(before);
            ip->SetModified(false);
        } else {
            EXPECT_EQ(Read("IPAddr"), c.stored);
        }
    }
}

TEST_F(WLess6Comm, TheFileNameCarriesTheSslStateAndTheAddressFollowsTheEditors)
{
    const struct {
        bool sslDisabled;
        const char* port;
        const char* entry;
        const char* stored;
        const char* url;
    } cases[] = {
        {true, "8080", "EVENTSS", "EVENTS", "URL: http://WWW.ALARMS.EXAMPLE:8080/IN/EVENT"},
        {false, "8080", "EVENTSS", "EVENT", "URL: https://WWW.ALARMS.EXAMPLE:8080/IN/EVENT"},
        {false, "", "LOG", "LOG", "URL: https://WWW.ALARMS.EXAMPLE/IN/LOG"},
        {true, "", "LOG", "LOGS", "URL: http://WWW.ALARMS.EXAMPLE/IN/LOG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.sslDisabled).arg(c.port, c.entry).toStdString());
        Prepare(11, [&] {
            SetByte(1546, c.sslDisabled ? 1 : 0);
            Write("SiteHead", 1, "WWW.ALARMS");
            Write("SiteTail", 1, ".EXAMPLE");
            Write("QZASPath", 1, "/IN/");
            if (*c.port)
                Write("InHTTPPort", 1, c.port);
        });
        Open(kType11, "TabInternet");
        if (!*c.port)
            Editor("HTTPPo")->setText(QString());
        EXPECT_FALSE(Enter(Editor("QZASFile"), QLatin1String(c.entry)));
        EXPECT_EQ(Read("QZASFile"), c.stored);
        EXPECT_EQ(Editor("QZASFile")->text(), c.stored);
        EXPECT_EQ(Screen().Get<QLabel>(QStringLiteral("CurURL"))->text(), c.url);
    }
}

TEST_F(WLess6Comm, TheFirstChangeOfTheSslStateOrThePortAsksToCheckTheOther)
{
    Prepare(11, [&] { Write("InHTTPPort", 1, "80"); });
    Open(kType11, "TabInternet");
    TParEdit* ssl = Editor("SSLSecurity");
    ssl->setFocus();
    prompter.AnswerMessage(mrOk);
    EXPECT_TRUE(Pick(ssl, "Disabled"));
    EXPECT_EQ(LastMessage(), "Please check if parameter 'SSL Security' corresponds to parameter 'Port'.");
    EXPECT_EQ(Byte(1546) & 1, 0);
    // Confirmed in the same editor, the entry is taken.
    EXPECT_FALSE(ssl->ErrorCheck());
    EXPECT_EQ(Byte(1546) & 1, 1);
    // Leaving it starts the reminder anew.
    ssl->DoExit();
    prompter.AnswerMessage(mrOk);
    const qsizetype told = prompter.Messages().size();
    EXPECT_TRUE(Enter(Editor("HTTPPo"), "443"));
    EXPECT_EQ(prompter.Messages().size(), told + 1);
    EXPECT_FALSE(Editor("HTTPPo")->ErrorCheck());
    EXPECT_EQ(Read("InHTTPPort"), "00443");
}

TEST_F(WLess6Comm, TheAddressOpensOnlyAsAWebAddress)
{
    UrlCatcher catcher;
    Prepare(11, [&] {
        Write("SiteHead", 1, "WWW.ALARMS");
        Write("SiteTail", 1, ".EXAMPLE");
        Write("QZASPath", 1, "/IN/");
        Write("QZASFile", 1, "EVENT");
        Write("InHTTPPort", 1, "8443");
    });
    Open(kType11, "TabInternet");
    auto* url = Screen().Get<QLabel>(QStringLiteral("CurURL"));
    QTest::mouseClick(url, Qt::LeftButton);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl("https://www.alarms.example:8443/IN/EVENT"));

    // No site: no address the desktop may open.
    EXPECT_FALSE(Enter(Editor("SiteHead"), ""));
    EXPECT_FALSE(Enter(Editor("SiteTail"), ""));
    prompter.AnswerMessage(mrOk);
    QTest::mouseClick(url, Qt::LeftButton);
    EXPECT_EQ(catcher.opened.size(), 1);
    EXPECT_TRUE(LastMessage().contains("is not a web address (http or https)")) << LastMessage().toStdString();
}

TEST_F(WLess6Comm, ThePanelPasswordIsNeverShown)
{
    Prepare(11, [&] { Write("InPass", 1, "OLDPASS"); });
    Open(kType11, "TabInternet");
    TParEdit* password = Editor("CPPWord");
    EXPECT_EQ(password->text(), "********");
    // Visiting the editor writes nothing; a typed entry is written, in upper case.
    password->setFocus();
    password->DoExit();
    EXPECT_EQ(Read("InPass"), "OLDPASS");
    EXPECT_FALSE(Enter(password, "new1"));
    EXPECT_EQ(Read("InPass"), "NEW1");
    EXPECT_EQ(password->text(), "********");
}

}  // namespace

#include "WLess6CommTest.moc"
