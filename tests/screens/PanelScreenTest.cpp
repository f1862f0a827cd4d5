/*
 * Builds a small screen from form text in a temporary directory, over a map of four parameters, to
 * test what PanelScreen gives the screens derived from it. The form refers to its parameters and
 * handlers by name, so the map must be registered and the handler table filled before the form is
 * loaded. The tests cover loading order, handlers that throw, look-up links, the access code
 * message, docking and an incomplete form. Most of them build the screen through the fixture,
 * which owns the map and the scripted answers.
 */
#include "screens/PanelScreen.h"

#include "tests/common/Fixtures.h"
#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace pravel;
using namespace pravel::test;

namespace {

// AdaptToVersion starts the loading state and RefreshDependentFields ends it, so LoadEditors has
// to run between the two. Q_OBJECT in a source file is what requires the .moc include at the end.
class TProbeScreen : public PanelScreen {
    Q_OBJECT
public:
    explicit TProbeScreen(const QString& file)
    {
        // The table must hold Boom before LoadScreen, because the form binds OnSetText to it by
        // name. PravelAccCodeEnter, which the form also names, is not added here and has to come
        // from the base class.
        HandlerTable h;
        AddHandler(h, QStringLiteral("Boom"), &TProbeScreen::Boom);
        LoadScreen(file, h);
        FormCreate();
        MarkBuilt();
    }
    void AdaptToVersion(const QString&) override { SetLoading(true); }
    void RefreshDependentFields() override { SetLoading(false); }

    // Counts each call, but fails only when a test has set the flag, so ordinary loads run through
    // it. It changes both a byte and the modified flag before throwing, which gives the caller two
    // things to undo.
    void Boom(QObject*)
    {
        ++booms;
        if (!boom)
            return;
        // A handler that writes and then fails.
        Block(QStringLiteral("ParData"))->Bytes()[3] = 0x77;
        Block(QStringLiteral("ParData"))->SetModified(true);
        throw std::runtime_error("The expander settings could not be stored.");
    }
    using PanelScreen::LinkLookUp;

    bool boom = false;
    int booms = 0;
};

// The members every screen has, and a few editors whose handlers the tests choose.
const char* kScreenForm = R"(TProbeScreen probe layout=vbox
  TParameter Msges LookUpList=[ "First message=0", "Access codes have 4 digits.=1" ]
  TParameter Local DataInfo=Data1.ParData Address=20 MaxLength=4
  TPageControl Panes
    TTabSheet General Caption="General" layout=vbox
      TScrollBox GenScrollBox layout=vbox
        TGroupBox UManGB Caption=" Users " layout=vbox
          TParamGrid Names Parameter=ParamProbe.Name
        TSpacer
    TTabSheet Second Caption="Second" layout=form
      TParEdit PravelAccCode Parameter=ParamProbe.Code Label="Access Code:" OnEnter=PravelAccCodeEnter
      TParEdit Failing Parameter=ParamProbe.Code OnSetText=Boom
      TParamGrid Later Parameter=ParamProbe.Name Dependent=true
      TParEdit Own Parameter=.Local
)";

// Mark takes its list from Kind, which gives the link test a target to return to. Name has two
// items four bytes apart, so its second item starts at 8 + 4 = 12. The screen's own Local, at 20,
// is clear of them all.
const char* kProbeMap = R"(TDataModule ParamProbe
  TParameter Code ParamName="Code" DataInfo=Data1.ParData Address=0 MaxLength=4 MinLength=4 Range=[ "[0-9]" ]
  TParameter Name ParamName="Name" DataInfo=Data1.ParData Address=8 ItemCount=2 ItemOffset=4 MaxLength=4
  TParameter Kind ParamName="Kind" DataInfo=Data1.ParData Address=16 LookUpList=[ "A=0", "B=1" ]
  TParameter Mark ParamName="Mark" DataInfo=Data1.ParData Address=17 LookUpGet=.Kind
)";

class PanelScreenTest : public ::testing::Test {
protected:
    PanelScreenTest()
    {
        map.LoadForm(ParseFormText(QString::fromUtf8(kProbeMap), QStringLiteral("ParamProbe.form")));
        RegisterParamModule(QStringLiteral("ParamProbe"), &map);
        // The file is closed when this local goes out of scope, so the text is on disk before a
        // test builds a screen from it.
        QFile f(dir.filePath(QStringLiteral("probe.form")));
        f.open(QIODevice::WriteOnly);
        f.write(kScreenForm);
    }
    // The registry was given a pointer to a member of this fixture. It is withdrawn here because
    // the body of a destructor runs before the members are destroyed.
    ~PanelScreenTest() override { UnregisterParamModule(&map); }

    std::unique_ptr<TProbeScreen> Make()
    {
        return std::make_unique<TProbeScreen>(dir.filePath(QStringLiteral("probe.form")));
    }

    TestData1 data1{100, 100};
    TDataModule map;
    QTemporaryDir dir;
    ScriptedPrompter prompter;
};

TEST_F(PanelScreenTest, AFailingHandlerIsToldAndLeavesTheImageAsItWas)
{
    auto s = Make();
    data1.ParData->SetModified(false);
    const QByteArray before = data1.ParData->Buffer();
    s->boom = true;
    prompter.AnswerMessage(1);
    // SetText on this editor calls Boom, which writes byte 3 and throws. The exception must not
    // reach the test; its text becomes a warning, and image and flag return to their earlier
    // state.
    s->Get<TParEdit>(QStringLiteral("Failing"))->SetText();
    EXPECT_EQ(s->booms, 1);
    EXPECT_EQ(data1.ParData->Buffer(), before);
    EXPECT_FALSE(data1.ParData->Modified());
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_EQ(prompter.Messages()[0].text, "The expander settings could not be stored.");
    EXPECT_EQ(prompter.Messages()[0].type, MsgDlgType::Warning);
}

TEST_F(PanelScreenTest, LoadsEditorsAndIndependentGridsInDeclarationOrder)
{
    auto s = Make();
    QString code = QStringLiteral("1234");
    map.Param("Code")->UpdValues(code, 1, 'W');
    QString name = QStringLiteral("ANNA");
    map.Param("Name")->UpdValues(name, 2, 'W');
    s->AdaptToVersion(QString());
    EXPECT_TRUE(s->Loading());
    s->LoadEditors();
    s->RefreshDependentFields();
    EXPECT_FALSE(s->Loading());
    EXPECT_EQ(s->PravelAccCode()->text(), "1234");
    EXPECT_EQ(s->Get<TParamGrid>(QStringLiteral("Names"))->GetEditText(1, 2), "ANNA");
    // Later is marked Dependent in the form, so LoadEditors passes it by, and the probe's refresh
    // fills nothing in. It stays empty although Names shows the same parameter.
    EXPECT_EQ(s->Get<TParamGrid>(QStringLiteral("Later"))->GetEditText(1, 2), "");
    EXPECT_EQ(s->booms, 1);
    // The screen's components in the order of its resource, the main window's way in.
    const QList<QObject*> all = s->ScreenComponents();
    ASSERT_GE(all.size(), 4);
    EXPECT_EQ(all[0]->objectName(), "Msges");
    EXPECT_EQ(all.indexOf(s->PravelAccCode()) + 1, all.indexOf(s->Get<QObject>(QStringLiteral("Failing"))));
    EXPECT_EQ(s->AccessCodeMessage(), "Access codes have 4 digits.");
}

TEST_F(PanelScreenTest, TheAccessCodeEditorSetsItsOwnMessage)
{
    auto s = Make();
    s->resize(400, 300);
    s->show();
    // Focus events need an active window, and the editor's own message is set by its OnEnter
    // handler. Without the wait the check could run with another message.
    QApplication::setActiveWindow(s.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.get()));
    s->Panes()->setCurrentIndex(1);
    s->PravelAccCode()->setFocus();
    QCoreApplication::processEvents();
    // Two digits are fewer than the MinLength of 4, so ErrorCheck reports an error.
    QTest::keyClicks(s->PravelAccCode(), QStringLiteral("12"));
    prompter.AnswerMessage(1);
    EXPECT_TRUE(s->PravelAccCode()->ErrorCheck());
    EXPECT_EQ(prompter.MessageTexts().last(), "Access codes have 4 digits.");
    s->PravelAccCode()->SetText();
}

TEST_F(PanelScreenTest, LinksIntoTheScreenGoBackToTheMapWhenItIsFreed)
{
    auto s = Make();
    TParameter* mark = map.Param("Mark");
    // The third argument is the target that Mark gets back. Until then it points at an object
    // owned by the screen, which would dangle once the screen is deleted.
    s->LinkLookUp(mark, s->Get<TParameter>(QStringLiteral("Msges")), map.Param("Kind"));
    EXPECT_EQ(mark->LookUpGet()->parent(), s.get());
    s.reset();
    EXPECT_EQ(mark->LookUpGet(), map.Param("Kind"));
}

TEST_F(PanelScreenTest, TheCustomerHeaderDocksAtTheTopAndSurvivesTheScreen)
{
    // The page is declared before both screens and so is destroyed after them. It owns the header
    // whenever the header is at home.
    QWidget page;
    auto* pageLayout = new QVBoxLayout(&page);
    auto* header = new QLabel(QStringLiteral("Customer"), &page);
    pageLayout->addWidget(header);
    // A QPointer turns null when its object is deleted, so the check after the reset shows whether
    // the header went with the screen.
    QPointer<QLabel> alive = header;

    auto s = Make();
    s->DockPanes(&page);
    EXPECT_EQ(s->Panes()->parentWidget(), &page);
    s->DockCustomerDetails(header);
    auto* box = qobject_cast<QBoxLayout*>(s->GenScrollBox()->widget()->layout());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->indexOf(header), 0);

    // The screen is freed with the header and the pages still docked: the pages go with it,
    // the header goes home.
    s.reset();
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(header->parentWidget(), &page);
    EXPECT_EQ(page.findChildren<QTabWidget*>().size(), 0);

    // A header put there by a plain re-parenting also takes its place at the top.
    auto t = Make();
    header->setParent(t->GenScrollBox()->widget());
    QCoreApplication::processEvents();
    auto* inner = qobject_cast<QBoxLayout*>(t->GenScrollBox()->widget()->layout());
    EXPECT_EQ(inner->indexOf(header), 0);
    t->UndockCustomerDetails(&page);
    header->setParent(&page);
    // indexOf gives -1 for a widget that is no longer in the layout.
    EXPECT_LT(inner->indexOf(header), 0);
}

TEST_F(PanelScreenTest, AResourceWithoutTheCommonMembersIsRefused)
{
    QFile f(dir.filePath(QStringLiteral("bad.form")));
    f.open(QIODevice::WriteOnly);
    f.write("TProbeScreen probe layout=vbox\n  TPageControl Panes\n    TTabSheet General Caption=\"General\"\n");
    // Closed by hand because the screen reads the file while this object is still in scope; text
    // left in its buffer would be missing.
    f.close();
    EXPECT_THROW(TProbeScreen(dir.filePath(QStringLiteral("bad.form"))), FormError);
}

}  // namespace

#include "PanelScreenTest.moc"
