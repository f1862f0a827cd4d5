/*
 * Lets a test steer the window by filling in the function members of the fakes, trigger a command
 * and then read the outcome from the window, the data module or screenLog. SetUp installs the
 * fakes; a test then calls StartData, RegisterScreens if it needs screens, ActiveWindow, and
 * OpenThroughMenu for files made with AddFile. The handlers and screens keep pointers into the
 * fixture, so the window has to be gone before the fixture's members are.
 */
#pragma once

// A started customer data module, the main window over it, and stand-ins for what other parts of
// the program give the window: the passcode and file dialogs, and programming screens that write
// down what the window asks of them.

#include "mainwindow/FileDialogService.h"
#include "foundation/DynForm.h"
#include "foundation/Notify.h"
#include "foundation/StandardComponents.h"
#include "foundation/DBControls.h"
#include "mainwindow/Main.h"
#include "mainwindow/PanelScreenApi.h"
#include "mainwindow/SessionHooks.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "platform/IniFile.h"
#include "tests/customers/CustomersFixture.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// Stands in the global namespace because googletest finds it through the namespace of the
// argument's type. A failed comparison then prints a list as [&1 Shop | -].
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(" | ").toStdString() << ']';
}

namespace pravel::test {

// Unless a test sets a handler, the entry passcode counts as cancelled and a passcode change as
// refused. asked counts the entry questions either way.
class FakePasscodes : public PasscodeDialogs {
public:
    std::function<bool()> ask;  // true: cancelled or wrong
    std::function<bool(QString&)> change;
    int asked = 0;
    bool AskPasscode(const QString&, const PasscodeCheck&) override { return true; }
    bool AskEntryPasscode() override
    {
        ++asked;
        return ask ? ask() : true;
    }
    bool ChangePasscode(QString& passcode) override { return change && change(passcode); }
    bool ChangeEntryPasscode() override { return false; }
};

class FakeFileDialogs : public FileDialogService {
public:
    std::function<int()> open;
    std::function<bool(QObject*)> recent;
    // Handlers that have picked a file set CurCustId and return 1; without a handler the result is
    // 2, and no file is picked.
    int ShowOpenDialog() override { return open ? open() : 2; }
    void ClearFindFilter() override {}
    bool ShowFindDialog() override { return false; }
    bool SelectRecentFile(QObject* item) override { return recent && recent(item); }
    bool EntryDialogVisible() const override { return false; }
};

// A programming screen that writes down each call of the main window.
class FakeScreen : public QWidget, public PanelScreenApi {
public:
    // log must outlive the screen, since the destructor still writes to it. dependent decides
    // whether the screen reports dependent fields.
    FakeScreen(const QString& name, QStringList* log, bool dependent, const QString& code, int level = 0)
        : name_(name), log_(log), dependent_(dependent), level_(level)
    {
        setObjectName(name);
        auto* box = new QVBoxLayout(this);
        panes_ = new QTabWidget(this);
        box->addWidget(panes_);
        general_ = new QScrollArea;
        general_->setWidgetResizable(true);
        general_->setWidget(new QWidget);
        new QVBoxLayout(general_->widget());
        panes_->addTab(general_, QStringLiteral("General"));
        editor_ = new TParEdit(general_->widget());
        // Only this editor reports, so loading the screen shows up as a SetText line; the code
        // below is filled in without one.
        editor_->SetOnSetText([this](QObject*) { log_->append(name_ + " SetText"); });
        code_ = new TParEdit(this);
        code_->setText(code);
        code_->hide();
        // The screen's message list as a translation leaves it.
        msges_ = new TParameter(this);
        msges_->setObjectName(QStringLiteral("Msges"));
        // Each entry is a text and its number: 5 finds "Fenster zu." with the screen's name before
        // it, and 4 finds nothing.
        msges_->SetLookUpList(StringList{QStringLiteral("Nur zwei Ziffern.=0"), name + QStringLiteral(": Fenster zu.=5")});
        log_->append(name_ + " created");
    }
    ~FakeScreen() override
    {
        // Checked here because the child widgets still exist in the destructor body. Pages still
        // docked elsewhere, or a header still inside that would be deleted with the screen, add to
        // the line; a bare "freed" means the window undocked both.
        QString line = name_ + " freed";
        if (panes_->parent() != this)
            line += " without its pages";
        if (findChild<QWidget*>(QStringLiteral("DBItems")))
            line += " holding the header";
        log_->append(line);
    }

    QWidget* ScreenForm() override { return this; }
    QTabWidget* Panes() const override { return panes_; }
    QScrollArea* GenScrollBox() const override { return general_; }
    TParEdit* PravelAccCode() const override { return code_; }
    QString AccessCodeMessage() const override { return QStringLiteral("Four digits"); }
    void HideByAccessLevel(int level) override { log_->append(QStringLiteral("%1 HideByAccessLevel %2").arg(name_).arg(level)); }
    void AdaptToVersion(const QString& version) override { log_->append(name_ + " AdaptToVersion " + version); }
    void RefreshDependentFields() override { log_->append(name_ + " RefreshDependentFields"); }
    bool HasDependentFields() const override { return dependent_; }
    int VerLevel() const override { return level_; }
    QList<QObject*> ScreenComponents() const override { return {msges_, editor_}; }

private:
    QString name_;
    QStringList* log_;
    bool dependent_;
    int level_;
    QTabWidget* panes_;
    QScrollArea* general_;
    TParEdit* editor_;
    TParEdit* code_;
    TParameter* msges_;
};

class MainWindowTest : public CustomersTest {
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        SetPasscodeDialogs(&passcodes);
        SetFileDialogs(&files);
        // Reads level when the question comes, not now, so ActiveWindow can still choose it.
        // Returning false means the passcode was accepted.
        passcodes.ask = [this] {
            data->AccessLevel = level;
            return false;
        };
    }

    void TearDown() override
    {
        // The window goes first, while the data module, the fakes and the log still exist. Members
        // declared after main, such as screenLog, would otherwise be destroyed before it.
        main.reset();
        ResetDynForms();
        ResetSessionHooks();
        SetPasscodeDialogs(nullptr);
        SetFileDialogs(nullptr);
        // The polling timer is a child of this window and goes with it. Clearing the registered
        // pointer keeps the next test from reaching a deleted object.
        delete notify;
        SetSpeNotify(nullptr);
        data.reset();
        CustomersTest::TearDown();
    }

    // The data module of a site with or without the entry passcode.
    void StartData(bool restricted = true)
    {
        Site(restricted ? "" : "QZAccess=1\n");
        data = Start();
        ASSERT_TRUE(data->Running());
        // Library 2 is the default of AddFile and OpenThroughMenu, and its name is the "Smith" in
        // the expected titles.
        data->Data.Exec("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Smith', 2, 'smith')");
    }

    TMainForm& Window()
    {
        // The new window is built before the assignment frees an earlier one, so a test that needs
        // several in a row resets main in between.
        main = std::make_unique<TMainForm>();
        main->EndProgram = [this](int code) { ended.push_back(code); };
        return *main;
    }

    // A window past its first activation, with the passcode of level.
    TMainForm& ActiveWindow(int accessLevel = 1)
    {
        // Has to be set before FormActivate, where the passcode handler hands it to the data
        // module.
        level = accessLevel;
        TMainForm& w = Window();
        w.FormActivate();
        w.UpdateAllActions();
        return w;
    }

    int AddFile(const QString& name, int type, const QString& version, int lib = 2, const QString& phone = "555")
    {
        const int id = data->NextTableId("customer");
        // Written straight to the table, with Default in quotes because it is an SQL keyword. The
        // parameter image is 4096 filler bytes that ImageOfType fits to type and version. The open
        // data sets don't see the new row until they are refreshed below.
        data->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, phone, "
                        "\"Default\", DialDly, name_cust_key) VALUES (?, ?, ?, ?, ?, ?, ?, 0, '30', ?)",
                        {id, lib, name, type, ImageOfType(QByteArray(4096, '\x11'), type, version), version, phone,
                         db::CaseBlindKey(name)});
        data->Customer->Refresh();
        if (data->Librarys->Active())
            data->Librarys->Refresh();
        return id;
    }

    // Opens the file through the Open command, as the open dialog leaves it.
    void OpenThroughMenu(int idCust, int idLib = 2)
    {
        // The ids are captured by value because the handler stays installed after this call; a
        // later FileOpen picks the same file again unless files.open is replaced.
        files.open = [this, idCust, idLib] {
            data->CurCustId = idCust;
            data->CurLibId = idLib;
            return 1;
        };
        main->UpdateAllActions();
        main->Item("FileOpen")->trigger();
    }

    void RegisterScreens()
    {
        // The factory makes a new screen each time the form is needed. The two differ in dependent
        // fields and in access code, so log and header show which one is docked.
        RegisterDynForm(DynForms().Values("panTarsel_2").toInt(),
                        [this] { return new FakeScreen("panTarsel_2", &screenLog, true, "1234", 0); });
        RegisterDynForm(DynForms().Values("panQuimbo").toInt(),
                        [this] { return new FakeScreen("panQuimbo", &screenLog, false, "98765", 0); });
    }

    // A progress window that records what it showed and is closed as soon as it is up.
    void MakeNotify()
    {
        if (notify)
            return;
        notify = new TspeNotify;
        SetSpeNotify(notify);
    }
    void WatchNotify()
    {
        MakeNotify();
        auto* poll = new QTimer(notify);
        QObject::connect(poll, &QTimer::timeout, notify, [this] {
            // A progress window that is still visible but already cancelled isn't recorded.
            if (notify->isVisible() && NotifyNotCancelled()) {
                notifyTexts.append(notify->Message->text());
                CloseNotify();
            }
        });
        poll->start(5);
    }

    QString Ini(const char* section, const char* key)
    {
        // The default text tells a key that is absent from one that is there but empty.
        return IniFile(folder.File("Pravel.ini")).ReadString(section, key, "<missing>");
    }

    std::unique_ptr<TData1> data;
    std::unique_ptr<TMainForm> main;
    FakePasscodes passcodes;
    FakeFileDialogs files;
    std::vector<int> ended;
    int level = 1;
    QStringList screenLog;
    TspeNotify* notify = nullptr;
    QStringList notifyTexts;
};

}  // namespace pravel::test
