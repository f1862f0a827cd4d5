/*
 * Tests derive from a fixture that adds dialogs to the data, tables and prompter of the record
 * tests. Its setup changes process-wide state (restricted mode, type filters, passcode retries,
 * registered forms), and its teardown puts that back before the base class ends its own part. A
 * test queues a dialog answer first and then starts the action that asks, because the answer runs
 * only when the prompter shows the dialog. Record locks come from child processes that live until
 * teardown.
 */
#pragma once

// The customer-file dialogs over a started customer data module: the permanent dialogs made in
// the program's order, the registry's dialogs registered, the passcode questions answered by
// the dialogs, and waits after wrong passcodes recorded instead of waited for.

#include "RecordFixture.h"

#include "customers/ChgCode.h"
#include "customers/CreFldr.h"
#include "customers/CustomerForms.h"
#include "customers/Find.h"
#include "customers/Log.h"
#include "customers/Open.h"
#include "customers/Passcodes.h"
#include "foundation/ColListView.h"
#include "foundation/DynForm.h"
#include "foundation/StartupValues.h"
#include "link/LinkState.h"
#include "tests/common/DriveDialog.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QPushButton>
#include <QLineEdit>

#include <functional>
#include <memory>

namespace pravel::test {

class DialogTest : public RecordTest {
protected:
    void SetUp() override
    {
        // The base setup comes first because the statements below already use its open data
        // module.
        RecordTest::SetUp();
        RegisterCustomerForms();
        enter = std::make_unique<TfrmEnter>();
        find = std::make_unique<TfrmFind>();
        open = std::make_unique<TfrmOpen>();
        change = std::make_unique<TfrmChange>();
        change->CheckPauseMs = 0;
        createFolder = std::make_unique<TfrmCreFldr>();
        PasscodeRetries().failures = 0;
        // The real wait is kept before it is replaced. The replacement captures this fixture, so
        // it must not stay installed after teardown.
        savedWait_ = PasscodeRetries().wait;
        PasscodeRetries().wait = [this](int ms) { waits.append(ms); };
        RestrictedMode = true;
        SupportedTypesFilter.clear();
        SupportedTypes.Clear();
        HybridDefaultsExcluded = false;
        // A second library under a passcode, beside "Smith" (2) of the record tests.
        data->Data.Exec("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Jones', 3, 'jones')");
        SetLibraryPasscode(data->Data, 3, "abc123");
        SetLibraryPasscode(data->Data, 2, "smi777");
        // The rows above were written by SQL, past the open data set, which is read again here to
        // show library 3.
        data->Librarys->Refresh();
    }

    void TearDown() override
    {
        // Helpers are ended before the base teardown, so none still holds the database by then.
        for (QProcess* p : holders_) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        holders_.clear();
        ResetDynForms();
        SetPasscodeDialogs(nullptr);
        PasscodeRetries().wait = savedWait_;
        PasscodeRetries().failures = 0;
        // The dialogs go in the reverse order of their making, while the data module still exists.
        createFolder.reset();
        change.reset();
        open.reset();
        find.reset();
        enter.reset();
        RestrictedMode = true;
        SupportedTypesFilter.clear();
        SupportedTypes.Clear();
        HybridDefaultsExcluded = false;
        Link().LinkConnected = false;
        RecordTest::TearDown();
    }

    static int Drive(QDialog& d, const std::function<void()>& steps) { return DriveDialog(d, steps); }

    // The Entry Passcode dialog, asked through the prompter, answers with the passcode.
    void AnswerPasscode(const QString& code)
    {
        // The passcode is captured by value because this runs after AnswerPasscode has returned. A
        // dialog of another type makes the cast throw.
        prompter.AnswerDialog([code](QDialog& d) {
            return Drive(d, [&] {
                auto& e = dynamic_cast<TfrmEnter&>(d);
                e.Password->setText(code);
                e.stdOKBtn->click();
            });
        });
    }
    void CancelPasscode()
    {
        prompter.AnswerDialog([](QDialog& d) {
            return Drive(d, [&] { dynamic_cast<TfrmEnter&>(d).stdCancelBtn->click(); });
        });
    }

    // Another workstation's hold on a customer record, from its own process.
    void LockInAnotherProcess(int idCust)
    {
        auto* p = new QProcess;
        // Recorded before the start, so that teardown also ends a helper whose checks below fail.
        holders_.append(p);
        p->start(BuildFile(QStringLiteral(CUSTOMERS_HELPER_NAME)), {"lock", data->Data.Path(), QString::number(idCust), "60000"});
        // Returning only after the helper reports "locked" ensures that the test meets a lock
        // already held.
        ASSERT_TRUE(p->waitForReadyRead(20000)) << p->readAllStandardError().constData();
        ASSERT_EQ(p->readLine().trimmed(), "locked");
    }

    // The file names of a list, in the order shown.
    static QStringList Captions(const TColListView* list)
    {
        QStringList out;
        for (int r = 0; r < list->RowCount(); ++r)
            out.append(list->Caption(r));
        return out;
    }
    static void SelectRows(TColListView* list, const QStringList& names)
    {
        // Clearing first makes the given names the whole selection; names that are not in the list
        // are passed over.
        list->clearSelection();
        for (int r = 0; r < list->RowCount(); ++r) {
            if (names.contains(list->Caption(r)))
                list->selectionModel()->select(list->Rows()->index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    int IdOf(const QString& name, int lib)
    {
        return data->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = ? AND id_lib = ?", {name, lib}).toInt();
    }
    QString LibraryOf(int idCust)
    {
        // The inner join yields no row for a file whose library number has no library.
        return data->Data.Scalar("SELECT name_lib FROM librarys JOIN customer USING (id_lib) WHERE id_cust = ?", {idCust})
            .toString();
    }

    std::unique_ptr<TfrmEnter> enter;
    std::unique_ptr<TfrmFind> find;
    std::unique_ptr<TfrmOpen> open;
    std::unique_ptr<TfrmChange> change;
    std::unique_ptr<TfrmCreFldr> createFolder;
    // The requested waits in milliseconds, in the order they were asked for.
    QList<int> waits;

private:
    QList<QProcess*> holders_;
    std::function<void(int)> savedWait_;
};

}  // namespace pravel::test
