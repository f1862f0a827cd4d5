/*
 * Gives the customer dialogs one life cycle and a few shared checks. A show event leads to
 * FormShow, and a request to close goes through done(), which asks CloseQuery, lets FormClose
 * settle the result and records it for ModalResult(). These steps run inside Guarded, so an error
 * becomes a message. The helpers beside the class pause the record load, show the wait cursor and
 * prepare edits for passcodes.
 */
#include "customers/CustDialog.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "foundation/DBCBox.h"
#include "customers/MsgTable.h"
#include "foundation/Messages.h"
#include "params/FieldChecks.h"
#include "platform/Prompter.h"
#include "platform/db/DbError.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStyle>

namespace pravel {

TCustDialog::TCustDialog(QWidget* parent) : QDialog(parent) {}

// Bound handlers share ownership of this flag, so they can still read it after the members of this
// class are gone.
TCustDialog::~TCustDialog()
{
    *alive_ = false;
}

LoadedForm TCustDialog::LoadForm(const QString& resource, const HandlerTable& handlers)
{
    return FormLoader::Load(this, resource, handlers);
}

// An error ends work at the point where it was raised, but the caller goes on after the message.
// The name in where appears only for an exception of unknown type.
void TCustDialog::Guarded(const QString& where, const std::function<void()>& work)
{
    try {
        work();
    } catch (const db::DbError& e) {
        ShowExceptionMessage(e.Message());
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowExceptionMessage(QStringLiteral("%1: unexpected error").arg(where));
    }
}

bool TCustDialog::CloseQuery(int)
{
    return true;
}

int TCustDialog::FormClose(int requested)
{
    return requested == 0 ? int(mrCancel) : requested;
}

int TCustDialog::Msg(int number, int flags, const QString& value)
{
    const QString text = MsgText(number);
    // A null value leaves the text unfilled, while an empty but non-null one still goes through
    // FillMsg.
    return MsgBox(value.isNull() ? text : FillMsg(text, value), windowTitle(), flags);
}

void TCustDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored;
    // running FormShow then would reset what the user has typed.
    if (event->spontaneous())
        return;
    Guarded(QStringLiteral("FormShow"), [this] { FormShow(); });
}

void TCustDialog::done(int requested)
{
    if (busy_)
        return;
    // Set to true beforehand, so if CloseQuery raises an error the dialog still closes, with the
    // requested result.
    bool close = true;
    int result = requested;
    Guarded(QStringLiteral("close"), [&] {
        close = CloseQuery(requested);
        if (close)
            result = FormClose(requested);
    });
    if (!close)
        return;
    modalResult_ = result;
    QDialog::done(result);
}

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

// The earlier state is remembered so that pauses can nest: an inner one ending puts back true, and
// the load resumes only with the outer one.
LoadPause::LoadPause() : was_(Data1 && Data1->LoadSuspended)
{
    if (Data1)
        Data1->LoadSuspended = true;
}

LoadPause::~LoadPause()
{
    if (Data1)
        Data1->LoadSuspended = was_;
}

void SetEditOpen(QLineEdit* edit, bool open)
{
    if (!edit)
        return;
    QPalette palette = edit->palette();
    const QPalette standard = edit->style()->standardPalette();
    palette.setColor(QPalette::Base, open ? standard.color(QPalette::Base) : standard.color(QPalette::Window));
    edit->setPalette(palette);
    edit->setEnabled(open);
}

void LimitToPasscodeCharacters(QLineEdit* edit)
{
    if (!edit)
        return;
    static const QString ranges = QStringLiteral("[0-9],[a-z],[A-Z]");
    SetKeyPressHandler(edit, [](QObject* sender, QChar& key) { CheckRangeKey(qobject_cast<QWidget*>(sender), key, ranges); });
    // The pattern accepts empty text too, so the field can be emptied; the edit owns the
    // validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]*")), edit));
}

bool TCustDialog::LockChosenLibrary(TDBCBox* libSel, QString& libName)
{
    db::DataSet* libs = Data1->LibTQ;
    const int idLib = libs->FieldByName(kFieldIdLib).AsInteger();
    libName = libs->FieldByName(kFieldNameLib).AsString();
    bool held = false;
    try {
        // LibTQ is a read-only list, so the lock is taken on the same id in Librarys. A failed
        // Locate locks nothing, and a database error counts as not held. On success the lock is
        // still in place on return.
        held = Data1->Librarys->Locate(kFieldIdLib, idLib) && Data1->Librarys->LockRecord();
    } catch (const db::DbError&) {
        held = false;
    }
    if (!held) {
        Data1->ShowMsg(64);
        libSel->LoadItems();
        libSel->SelectItem(libName, true);
    }
    return held;
}

bool TCustDialog::NewPasscodeConfirmed(QLineEdit* fresh, QLineEdit* again, QWidget* okButton)
{
    const QString code = fresh->text();
    if (code.isEmpty()) {
        Msg(18, MB_ICONINFORMATION);
        fresh->setFocus();
        return false;
    }
    if (code.size() != 6) {
        // No message here: in TfrmChange, NCodeExit reports a wrong length when the focus leaves
        // the field.
        okButton->setFocus();
        return false;
    }
    // Passcodes are digits and Latin letters, compared without regard to letter case.
    if (again->text().compare(code, Qt::CaseInsensitive) != 0) {
        Msg(19, MB_ICONINFORMATION);
        again->setFocus();
        return false;
    }
    return true;
}

}  // namespace pravel
