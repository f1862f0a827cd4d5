#include "reports/ParValsWL.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "foundation/DynForm.h"
#include "mainwindow/Main.h"

#include <QLabel>

namespace pravel {

QWidget* WirelessScreenForm()
{
    if (QWidget* older = DynFormInstance(QStringLiteral("panWLess_6")))
        return older;
    return DynFormInstance(QStringLiteral("panWLess_10"));
}

namespace {

// The screen's pages sit in the main window while docked: a label is looked for there too.
QString dockedLabelText(QWidget* screen, const QStringList& names)
{
    const QString own = wlwalk::ScreenLabelText(screen, names);
    if (!own.isEmpty() || !MainForm)
        return own;
    return wlwalk::ScreenLabelText(MainForm->DockedPanes(), names);
}

}  // namespace

// The older screen names its tone-column captions after its own editors.
QString ExtToneText(QWidget* screen)
{
    return dockedLabelText(screen, {QStringLiteral("ExtToLbl"), QStringLiteral("ToneODLbl")});
}

QString IntToneText(QWidget* screen)
{
    return dockedLabelText(screen, {QStringLiteral("IntToLbl"), QStringLiteral("ToneIDLbl")});
}

void FillWirelessTitle(TQRLabel& name, TQRLabel& version, TMainForm& main)
{
    if (Data1 && Data1->CPType == 11) {
        name.SetCaption(main.CurCPName ? main.CurCPName->text() : QString());
        version.SetCaption(main.CurDevSignVerCPLabel ? main.CurDevSignVerCPLabel->text() : QString());
        return;
    }
    db::DataSet* c = Data1 ? Data1->Customer : nullptr;
    const bool open = c && c->Active() && !c->IsEmpty();
    name.SetCaption(open ? c->FieldByName(kFieldNameCust).AsString() : QString());
    version.SetCaption(open ? c->FieldByName(kFieldVersion).AsString() : QString());
}

}  // namespace pravel
