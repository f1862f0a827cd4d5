/*
 * Follows a form description from text to working widgets. ParseFormText turns the text into a
 * tree of nodes that remember their lines, and FormLoader::Load builds that tree onto a root
 * object the caller already owns, linking event properties to a HandlerTable by name. Failures
 * surface as FormError, and two tables of faulty texts compare its line and a fragment of its
 * message. Handler tables are filled before Load, and the handlers append to `calls`, so a test
 * can read back what ran. The last test covers menus, actions and the status bar on a main window.
 */
#include "foundation/FormLoader.h"

#include "foundation/StandardComponents.h"

#include <QAction>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace pravel;

namespace {

// Q_OBJECT in a .cpp file needs the moc include at the bottom. The root type in the form text must
// match this class: a text starting with TfrmOther is refused for it.
class TfrmSample : public QDialog {
    Q_OBJECT
public:
    QStringList calls;
    // Records the sender's name as well, so the log shows which component fired: clicking OK gives
    // "ok:OK".
    void OkClick(QObject* sender) { calls.append("ok:" + sender->objectName()); }
    void NameEnter(QObject*) { calls.append("enter"); }
};

// The entries are bound to the given form, so it must outlive any use of the table. The strings
// are what the form text writes after OnClick= or OnEnter=.
HandlerTable handlersFor(TfrmSample& form)
{
    HandlerTable h;
    h.Add(QStringLiteral("OkClick"), &form, &TfrmSample::OkClick);
    h.Add(QStringLiteral("NameEnter"), &form, &TfrmSample::NameEnter);
    return h;
}

const char* kSample = R"(# a sample dialog
TfrmSample frmSample Caption="Sample \"dialog\"" layout=vbox
  TPageControl Panes
    TTabSheet General Caption="General" layout=form
      TEdit Name Label="&Name:" MaxLength=6 OnEnter=NameEnter   # placement unconfirmed
      TCheckBox Cellular Caption="Cellular" Checked=true
    TTabSheet Hidden Caption="Hidden" TabVisible=false
  TComboBox Kind Style=csDropDownList Items=[ "one=1",
      "two=2", three ] ItemIndex=1
  TPanel Buttons layout=hbox
    TSpacer
    TButton OK Caption="OK" Default=true ModalResult=mrOk OnClick=OkClick
    TButton Cancel Caption="Cancel" Cancel=true ModalResult=mrCancel
)";

TEST(FormResource, ParsesValuesListsCommentsAndNesting)
{
    const FormNode root = ParseFormText(QString::fromUtf8(kSample), "sample.form");
    EXPECT_EQ(root.type, "TfrmSample");
    EXPECT_EQ(root.name, "frmSample");
    // Property lookup ignores letter case, and the escaped quotes arrive as plain ones.
    EXPECT_EQ(root.Find("caption")->value.text, "Sample \"dialog\"");
    ASSERT_EQ(root.children.size(), 3);
    const FormNode& combo = root.children[1];
    EXPECT_EQ(combo.line, 8);
    EXPECT_EQ(combo.Find("Items")->value.items, QStringList({"one=1", "two=2", "three"}));
    EXPECT_EQ(combo.Find("ItemIndex")->line, 9);
    const FormNode& general = root.children[0].children[0];
    // The three are Label, MaxLength and OnEnter.
    EXPECT_EQ(general.children[0].properties.size(), 3);  // the trailing comment is no property
    EXPECT_EQ(root.children[2].children[0].name, "");      // an unnamed component
}

// A continuation line has to be indented deeper than its component, but by no fixed amount: 6 and
// 4 spaces both continue `a`, which stands at 2. At the component's own depth the same property is
// an error, as the table of bad texts shows.
TEST(FormResource, IndentedPropertyLinesContinueTheComponentAbove)
{
    const FormNode root = ParseFormText(QStringLiteral("TForm f\n"
                                                       "  TEdit a Caption=\"x\"\n"
                                                       "      MaxLength=6   # continued\n"
                                                       "    Items=[ \"one\",\n"
                                                       "            \"two\" ] Hint=\"h\"\n"
                                                       "  TEdit b\n"),
                                        "cont.form");
    ASSERT_EQ(root.children.size(), 2);
    const FormNode& a = root.children[0];
    // Caption, MaxLength, Items and Hint; the last one follows the closing bracket of a list that
    // spans two lines.
    EXPECT_EQ(a.properties.size(), 4);
    EXPECT_EQ(a.Find("MaxLength")->line, 3);
    EXPECT_EQ(a.Find("Items")->value.items, QStringList({"one", "two"}));
    EXPECT_EQ(a.Find("Hint")->value.text, "h");
    EXPECT_TRUE(root.children[1].properties.isEmpty());
}

struct BadCase {
    const char* text;
    int line;
    // A fragment that the error message must contain, not the whole message.
    const char* message;
};

class FormResourceErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(FormResourceErrors, NameTheFileAndLine)
{
    const BadCase& c = GetParam();
    // A plain try block instead of EXPECT_THROW, because the file, line and message of the
    // exception are checked too. FAIL is reached when the text parses without an error.
    try {
        ParseFormText(QString::fromUtf8(c.text), "bad.form");
        FAIL() << "accepted: " << c.text;
    } catch (const FormError& e) {
        EXPECT_EQ(e.File(), "bad.form");
        EXPECT_EQ(e.Line(), c.line) << e.what();
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Foundation, FormResourceErrors,
    ::testing::Values(BadCase{"TForm f\n   TLabel x\n", 2, "multiple of two"},
                      BadCase{"TForm f\n    TLabel x\n", 2, "more than one level"},
                      BadCase{"TForm f Caption=\"open\n", 1, "unterminated"},
                      BadCase{"TForm f Items=[ a,\n b\n", 1, "list not closed"},
                      BadCase{"TForm f Caption=\"a\" Caption=\"b\"\n", 1, "given twice"},
                      BadCase{"TForm f\nTForm g\n", 2, "one top-level"},
                      BadCase{"TForm f X=\n", 1, "missing value"},
                      BadCase{"# only a comment\n", 1, "no component"},
                      BadCase{"TForm f\n  TEdit a\n  MaxLength=6\n", 3, "without a component"},
                      BadCase{"TForm f\n  TEdit a\n      Hint=\"a\" Hint=\"b\"\n", 3, "given twice"}));

TEST(FormLoader, BuildsWidgetsInLayoutsAndWiresHandlersByName)
{
    TfrmSample form;
    const HandlerTable handlers = handlersFor(form);
    const LoadedForm loaded = FormLoader::Load(&form, ParseFormText(QString::fromUtf8(kSample), "s.form"), handlers);
    EXPECT_EQ(form.objectName(), "frmSample");
    EXPECT_EQ(form.windowTitle(), "Sample \"dialog\"");

    // Components are found regardless of letter case: the text calls this one Name.
    auto* name = loaded.Get<QLineEdit>("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->maxLength(), 6);
    auto* formLayout = qobject_cast<QFormLayout*>(loaded.Get<QWidget>("General")->layout());
    ASSERT_NE(formLayout, nullptr);
    // The label comes from the Label property of the TEdit and is no component of its own, so it
    // is reached through the layout. As its buddy, the field gets the focus when the & mnemonic is
    // used.
    auto* label = qobject_cast<QLabel*>(formLayout->labelForField(name));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "&Name:");
    EXPECT_EQ(label->buddy(), name);

    auto* tabs = loaded.Get<QTabWidget>("Panes");
    // TabVisible=false hides the page but still creates it, so it counts and keeps index 1.
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_TRUE(loaded.Get<QCheckBox>("Cellular")->isChecked());

    // Declaration order is kept.
    QStringList order;
    for (const auto& o : loaded.InOrder())
        order.append(o->objectName());
    // The root is not in the list, whereas the unnamed TSpacer is, as an empty name.
    EXPECT_EQ(order, QStringList({"Panes", "General", "Name", "Cellular", "Hidden", "Kind", "Buttons", "", "OK",
                                  "Cancel"}));

    form.show();
    QTest::mouseClick(loaded.Get<QPushButton>("OK"), Qt::LeftButton);
    EXPECT_EQ(form.calls, QStringList({"ok:OK"}));
    EXPECT_EQ(form.result(), QDialog::Accepted);  // the handler ran, then ModalResult closed

    form.show();
    QApplication::setActiveWindow(&form);
    QTest::keyClick(&form, Qt::Key_Escape);
    // 2 is the ModalResult of the Cancel button. QDialog's own Escape handling would give
    // Rejected, which is 0, so the value proves that the key went through the button.
    EXPECT_EQ(form.result(), 2);
}

struct LoadFailure {
    const char* text;
    int line;
    const char* message;
};

class FormLoaderErrors : public ::testing::TestWithParam<LoadFailure> {};

// Parsing and loading both happen inside the try, so the test accepts the error from either step
// and checks just its line and message.
TEST_P(FormLoaderErrors, FailLoudlyWithTheLine)
{
    TfrmSample form;
    const HandlerTable handlers = handlersFor(form);
    try {
        FormLoader::Load(&form, ParseFormText(QString::fromUtf8(GetParam().text), "bad.form"), handlers);
        FAIL() << "loaded: " << GetParam().text;
    } catch (const FormError& e) {
        EXPECT_EQ(e.Line(), GetParam().line) << e.what();
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(GetParam().message))) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Foundation, FormLoaderErrors,
    ::testing::Values(LoadFailure{"TfrmSample f\n  TWidgetX x\n", 2, "unknown component type TWidgetX"},
                      LoadFailure{"TfrmSample f\n  TLabel x Colour=red\n", 2, "unknown property Colour of TLabel"},
                      LoadFailure{"TfrmSample f\n  TButton b OnClick=Nowhere\n", 2, "unknown handler Nowhere"},
                      LoadFailure{"TfrmSample f\n  TEdit e OnEnter=OkClick OnChange=1\n", 2, "unknown handler 1"},
                      LoadFailure{"TfrmSample f\n  TLabel x\n  TLabel X\n", 3, "used twice"},
                      LoadFailure{"TfrmSample f\n  TCheckBox c Checked=maybe\n", 2, "true or false"},
                      LoadFailure{"TfrmSample f\n  TEdit e MaxLength=[1]\n", 2, "must be an integer"},
                      LoadFailure{"TfrmOther f\n", 1, "describes TfrmOther"},
                      LoadFailure{"TfrmSample f\n  TPageControl p\n    TLabel l\n", 3, "only TTabSheet"}));

TEST(FormLoader, HandlersWithTheWrongSignatureAreRefused)
{
    TfrmSample form;
    HandlerTable handlers;
    // The name matches what the form asks for, so the lookup succeeds and the refusal must come
    // from comparing signatures: events here pass a QObject*, not an int.
    handlers.Add<void(int)>(QStringLiteral("OkClick"), [](int) {});
    try {
        FormLoader::Load(&form, ParseFormText("TfrmSample f\n  TButton b OnClick=OkClick\n", "bad.form"), handlers);
        FAIL();
    } catch (const FormError& e) {
        EXPECT_TRUE(e.Message().contains("wrong signature")) << e.what();
    }
}

TEST(FormLoader, ReferencesResolveLocallyOrThroughTheInstalledResolver)
{
    QObject map;
    map.setObjectName("UserCode");
    // A component class made up for this test, whose one property stores whatever its reference
    // resolves to, so that the result can be read after loading.
    ComponentClass probe;
    probe.name = QStringLiteral("TRefProbe");
    probe.base = QStringLiteral("TControl");
    probe.create = [](QObject* parent, FormBuildContext&) -> QObject* { return new QWidget(qobject_cast<QWidget*>(parent)); };
    // The target is kept as a dynamic Qt property, which needs no special widget class; the checks
    // below read it back as a QObject*.
    probe.properties = {{QStringLiteral("Parameter"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
                             o->setProperty("target", QVariant::fromValue(c.Resolve(p)));
                         }}};
    RegisterComponentClass(probe);
    // The lambda captures the local `map` by reference, so it must be uninstalled before this test
    // returns. Null means the reference is unknown.
    SetReferenceResolver([&](const QString& ref, QObject*) -> QObject* {
        return ref == "ParameterData.UserCode" ? &map : nullptr;
    });

    TfrmSample form;
    HandlerTable none;
    // A leading dot names a component of the same form. Later is declared after `b`, so this
    // forward reference works only if Later exists by the time Parameter is resolved.
    const LoadedForm loaded = FormLoader::Load(
        &form,
        ParseFormText("TfrmSample f\n  TRefProbe a Parameter=ParameterData.UserCode\n  TRefProbe b Parameter=.Later\n"
                      "  TLabel Later\n",
                      "refs.form"),
        none);
    EXPECT_EQ(loaded.Find("a")->property("target").value<QObject*>(), &map);
    EXPECT_EQ(loaded.Find("b")->property("target").value<QObject*>(), loaded.Find("Later"));

    // The resolver returns null for Nope.X, and Load must turn that into a FormError instead of
    // storing a null target.
    TfrmSample other;
    EXPECT_THROW(FormLoader::Load(&other, ParseFormText("TfrmSample f\n  TRefProbe a Parameter=Nope.X\n", "r.form"), none),
                 FormError);
    SetReferenceResolver(nullptr);
}

}  // namespace


namespace {

class TfrmWindow : public QMainWindow {
    Q_OBJECT
public:
    QStringList calls;
    void NewExecute(QObject*) { calls.append("new"); }
    // The sender is the action being updated, so one handler can set the state of whichever action
    // names it in OnUpdate.
    void NewUpdate(QObject* a) { qobject_cast<QAction*>(a)->setEnabled(allowNew); }
    void CommClick(QObject*) { calls.append("comm menu"); }
    // Starts false so that the first update visibly disables the action; actions are enabled by
    // default in Qt.
    bool allowNew = false;
};

TEST(FormLoader, MenusActionsAndStatusBarOfAMainWindow)
{
    TfrmWindow window;
    HandlerTable h;
    h.Add(QStringLiteral("NewExecute"), &window, &TfrmWindow::NewExecute);
    h.Add(QStringLiteral("NewUpdate"), &window, &TfrmWindow::NewUpdate);
    h.Add(QStringLiteral("CommClick"), &window, &TfrmWindow::CommClick);
    // A TMenuItem with children becomes a QMenu and one without becomes a QAction, which is why
    // File1 and New are fetched as different types below. New has no caption of its own and takes
    // text and behaviour from FileNew.
    const LoadedForm f = FormLoader::Load(&window, ParseFormText(R"(TfrmWindow MainForm Caption="Main"
  TActionList Actions
    TAction FileNew Caption="&New..." ShortCut="Ctrl+N" OnExecute=NewExecute OnUpdate=NewUpdate
  TMainMenu Menu
    TMenuItem File1 Caption="&File"
      TMenuItem New Action=FileNew
      TMenuItem N1 Caption="-"
      TMenuItem Exit Caption="E&xit"
    TMenuItem Comm Caption="&Communications" OnClick=CommClick
      TMenuItem Conect Caption="&Connect" Enabled=false
  TStatusBar StatusBar Panels=[ 120, 80, "*" ]
  TLabel Centre Caption="centre"
)", "main.form"), h);

    auto* file = f.Get<QMenu>("File1");
    ASSERT_NE(file, nullptr);
    // Only File1 and Comm sit on the bar; the other items belong to their menus.
    EXPECT_EQ(window.menuBar()->actions().size(), 2);
    ASSERT_EQ(file->actions().size(), 3);
    // A caption of "-" makes a separator, which still takes a place between New and Exit.
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    auto* item = f.Get<QAction>("New");
    // The item shows its action's key; only the action answers it.
    EXPECT_EQ(item->text(), "&New...\tCtrl+N");
    // If item and action both held Ctrl+N, Qt would treat the key as ambiguous and trigger
    // neither.
    EXPECT_TRUE(item->shortcut().isEmpty());
    EXPECT_EQ(f.Get<QAction>("FileNew")->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_FALSE(f.Get<QAction>("Conect")->isEnabled());

    // The item follows its action's state and runs it.
    UpdateActions(&window);
    EXPECT_FALSE(item->isEnabled());
    window.allowNew = true;
    // A changed flag has no effect until the next UpdateActions call runs NewUpdate and the item
    // takes over the new state. It must be enabled before the trigger below, since Qt ignores
    // trigger() on a disabled action.
    UpdateActions(&window);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(window.calls, QStringList({"new"}));

    auto* status = f.Get<StatusBar>("StatusBar");
    ASSERT_NE(status, nullptr);
    // The loaded bar must be the one installed in the window, because QMainWindow::statusBar()
    // would otherwise create a separate one.
    EXPECT_EQ(window.statusBar(), status);
    // Panels count from zero, so 2 is the last of the three, the one declared as "*".
    status->SetPanelText(2, "RT: 12:00");
    EXPECT_EQ(status->PanelText(2), "RT: 12:00");
    // The text declares no central widget, yet the label must end up inside one, not directly in
    // the window.
    EXPECT_EQ(f.Get<QLabel>("Centre")->parentWidget(), window.centralWidget());
}

}  // namespace

#include "FormLoaderTest.moc"
