/*
 * Creates a customer file by copying a default file of library 1 under a new name. The dialog has
 * two data sets of its own: CPPar supplies the panel types for the combo box, and CustTQ the
 * templates of the chosen type for the list. Each combo item packs type and model variant into one
 * number, which first sets the template filter and then decides row by row what is listed.
 * NewBtnClick checks the input, the library and the name before it copies the template through the
 * data module's Customer table, and goes back to the earlier record if a later step fails.
 */
#include "customers/NewFile.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "customers/MsgTable.h"
#include "foundation/ColListView.h"
#include "foundation/DBCBox.h"
#include "foundation/Messages.h"
#include "foundation/StartupValues.h"
#include "params/DisplayNames.h"
#include "params/Versions.h"
#include "platform/IntParse.h"
#include "platform/db/DataSet.h"

#include <QCollator>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace pravel {

namespace {


// One combo entry for a model. The variant has a meaning only in ListBoxAddColListViewItem, which
// maps it to features of a template's version, so a new entry here needs a case there.
struct ModelItem {
    const char* text;
    int type;
    int variant;
};
// The models that the newest wireless families stand for, each with its own templates.
constexpr ModelItem kModels[] = {
    {"Ondrel Pelmar", 10, 3}, {"Ondrel Pelmar Hybrid", 10, 1}, {"Halvex", 10, 2},
    {"Brimlo", 10, 5},        {"Sleddon", 15, 4},              {"Marvix", 15, 6},
};

bool fileExists(int idCust)
{
    return Data1->Data.Scalar(QStringLiteral("SELECT 1 FROM customer WHERE id_cust = ?"), {idCust}).isValid();
}

}  // namespace

TfrmNewFile::TfrmNewFile(QWidget* parent) : TCustDialog(parent)
{
    CustTQ = new db::DataSet(Data1->Data, this);
    CustTQ->setObjectName(QStringLiteral("CustTQ"));
    CustTQ->SetTableName(QStringLiteral("customer"));
    CustTQ->SetColumns({kFieldNameCust, QStringLiteral("Default"), kFieldIdCust, kFieldIdLib, kFieldPanelType, kFieldVersion});
    // The word "type" has to appear in this text: cbCPTChange leaves a filter without it
    // untouched, and the list would no longer follow the combo box.
    CustTQ->SetFilter(QStringLiteral("id_lib = 1 AND id_s_type = 1"));
    CustTQ->SetFiltered(true);
    CustTQ->SetReadOnly(true);
    CustTQ->BeforeOpen = [](db::DataSet& ds) { Data1->CustTQBeforeOpen(ds); };
    // The text handler is attached after each opening, when the field is there to take it.
    CustTQ->AfterOpen = [this](db::DataSet& ds) {
        ds.FieldByName(kFieldNameCust).OnGetText = [this](const db::Field& f) { return CustTQname_custGetText(f); };
    };
    CPPar = new db::DataSet(Data1->Data, this);
    CPPar->setObjectName(QStringLiteral("CPPar"));
    CPPar->SetTableName(QStringLiteral("CPPar"));
    CPPar->SetColumns({QStringLiteral("CP_Name"), QStringLiteral("Id_type")});
    CPPar->SetFiltered(true);
    CPPar->SetReadOnly(true);

    HandlerTable handlers;
    Handle(handlers, QStringLiteral("cbCPTChange"), &TfrmNewFile::cbCPTChange);
    Handle(handlers, QStringLiteral("ListBoxAddColListViewItem"), &TfrmNewFile::ListBoxAddColListViewItem);
    Handle(handlers, QStringLiteral("NewBtnClick"), &TfrmNewFile::NewBtnClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmNewFile::stdCancelBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmNewFile.form"), handlers);
    LibSel = form.Get<TDBCBox>(QStringLiteral("LibSel"));
    cbCPT = form.Get<QComboBox>(QStringLiteral("cbCPT"));
    ListBox = form.Get<TColListView>(QStringLiteral("ListBox"));
    NewName = form.Get<QLineEdit>(QStringLiteral("NewName"));
    NewBtn = form.Get<QPushButton>(QStringLiteral("NewBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
}

QString TfrmNewFile::CPParCP_NameGetText(const db::Field& field) const
{
    const int type = field.DataSetOf().FieldByName(QStringLiteral("Id_type")).AsInteger();
    // A new file has no version yet: the name covers every model of its type.
    if (type == 8 || type == 9)
        return CPDisplayName(field.AsString(), type, QString(), true);
    return ApplyCPSubstitutions(field.AsString());
}

// Default files appear under a model name made from their name, panel type and version; other
// files keep their own name.
QString TfrmNewFile::CustTQname_custGetText(const db::Field& field) const
{
    const db::DataSet& ds = field.DataSetOf();
    if (!ds.FieldByName(QStringLiteral("Default")).AsBoolean())
        return field.AsString();
    return CPModelName(field.AsString(), ds.FieldByName(kFieldPanelType).AsInteger(), ds.FieldByName(kFieldVersion).AsString());
}

void TfrmNewFile::FillPanelTypes()
{
    QList<QPair<QString, int>> items;
    bool has10 = false;
    bool has15 = false;
    Data1->ReopenDataSet(CPPar);
    const db::Field& name = CPPar->FieldByName(QStringLiteral("CP_Name"));
    const db::Field& id = CPPar->FieldByName(QStringLiteral("Id_type"));
    CPPar->ForEachRecord([&] {
        const int type = id.AsInteger();
        // Types 10 and 15 are only noted here. The entries of kModels take their place in the
        // list, so neither appears under its plain table name.
        if (type == 10)
            has10 = true;
        else if (type == 15)
            has15 = true;
        else
            items.append({CPParCP_NameGetText(name), type});
    });
    for (const ModelItem& m : kModels) {
        if ((m.type == 10 && !has10) || (m.type == 15 && !has15))
            continue;
        if (m.variant == 1 && HybridDefaultsExcluded)
            continue;
        // Example: type 15 with variant 6 is stored as 15 + 6 * 256 = 1551; ItemType gives back 15
        // and ItemVariant 6. A type above 255 would spill into the variant.
        items.append({ApplyCPSubstitutions(QLatin1String(m.text)), m.type | (m.variant << 8)});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    // Filling the box would otherwise fire its change signal and reload the template list while
    // the items are incomplete.
    const QSignalBlocker quiet(cbCPT);
    cbCPT->clear();
    for (const auto& [text, number] : items)
        cbCPT->addItem(text, number);
}

void TfrmNewFile::SelectComboText(QComboBox* combo, const QString& text)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

// Gives -1 when nothing is selected. Callers must test for that before unpacking, since
// ItemType(-1) would yield 255.
int TfrmNewFile::selectedNumber() const
{
    return cbCPT->currentIndex() < 0 ? -1 : cbCPT->currentData().toInt();
}

void TfrmNewFile::FormShow()
{
    db::DataSet* libs = Data1->LibTQ;
    libs->SetFilter(QString());
    LibSel->LoadItems();
    if (Data1->CurLibId == 0 || !Data1->Librarys->Locate(kFieldIdLib, Data1->CurLibId))
        Data1->Librarys->First();
    if (!Data1->Librarys->IsEmpty())
        LibSel->SelectItem(Data1->Librarys->Value(kFieldNameLib), true);
    NewName->clear();
    NewName->setFocus();

    // Types 6 and 10, for example, become "id_type = 6 or id_type = 10". The filter has to be set
    // before FillPanelTypes reopens CPPar.
    QStringList offered;
    for (const QString& type : SupportedTypes)
        offered.append(QStringLiteral("id_type = ") + type.trimmed());
    CPPar->SetFilter(offered.join(QStringLiteral(" or ")));
    FillPanelTypes();
    {
        const QSignalBlocker quiet(cbCPT);
        if (!SupportedTypes.IsEmpty()) {
            // The first supported type is preselected, with 6 standing in if its text is not a
            // number. Index 0 is the fallback when no item has that type; when several models
            // share it, the first in sorted order wins.
            const int first = StrToIntDef(SupportedTypes[0].trimmed(), 6);
            cbCPT->setCurrentIndex(cbCPT->count() > 0 ? 0 : -1);
            for (int i = 0; i < cbCPT->count(); ++i) {
                if (ItemType(cbCPT->itemData(i).toInt()) == first) {
                    SelectComboText(cbCPT, cbCPT->itemText(i));
                    break;
                }
            }
        } else {
            SelectComboText(cbCPT, ApplyCPSubstitutions(QStringLiteral("Ondrel")));
        }
    }
    // Signals were blocked during the selection, so the template list is loaded by this direct
    // call.
    cbCPTChange(cbCPT);
}

void TfrmNewFile::cbCPTChange(QObject*)
{
    const int number = selectedNumber();
    if (number < 0 || !CustTQ->Filter().contains(QLatin1String("type")))
        return;
    CustTQ->SetFilter(QStringLiteral("id_lib = 1 AND id_s_type = %1").arg(ItemType(number)));
    ListBox->LoadItems();
}

// Decides for CustTQ's current record whether it belongs to the chosen model. Types other than 10
// and 15 leave add as the list passed it in. For type 10, variant 3 takes what has none of the
// features 29, 35 and 63: a version with only 35 is listed under variant 2 and not under 3. For
// type 15, feature 77 alone separates variants 4 and 6, so each template falls under exactly one
// of them.
void TfrmNewFile::ListBoxAddColListViewItem(QObject*, bool& add)
{
    const int number = selectedNumber();
    const int type = ItemType(number);
    if (number < 0 || (type != 10 && type != 15))
        return;
    const QString version = CustTQ->FieldByName(kFieldVersion).AsString();
    const auto has = [&](int feature) { return VersionFeature(version, feature, type); };
    switch (ItemVariant(number)) {
    case 3: add = !has(29) && !has(35) && !has(63); break;
    case 1: add = has(29); break;
    case 2: add = has(35); break;
    case 5: add = has(63); break;
    case 4: add = !has(77); break;
    case 6: add = has(77); break;
    default: break;
    }
}

// Moves CustTQ to the focused row as a side effect. A result of 0 means that no row is selected or
// its record can't be reached.
int TfrmNewFile::templateId() const
{
    if (ListBox->SelCount() == 0 || !ListBox->GotoRowRecord(ListBox->FocusedRow()))
        return 0;
    return CustTQ->FieldByName(kFieldIdCust).AsInteger();
}

void TfrmNewFile::stdCancelBtnClick(QObject*)
{
    done(mrCancel);
}

bool TfrmNewFile::CheckTargetLibrary(int& replacedCustId)
{
    replacedCustId = 0;
    const QString name = NewName->text();
    const int templ = templateId();
    // This is the data module's CustTQ, which NewBtnClick has filtered to the target library, not
    // the dialog's own template set of the same name.
    Data1->ReopenDataSet(Data1->CustTQ);
    QString libName;
    if (!LockChosenLibrary(LibSel, libName))
        return false;
    db::DataSet* files = Data1->CustTQ;
    if (!files->Locate(kFieldNameCust, name, {.caseInsensitive = true}))
        return true;
    const int found = files->FieldByName(kFieldIdCust).AsInteger();
    // Besides default files, the template being copied is protected, as it can't be both the
    // source and the file to replace.
    if (files->FieldByName(QStringLiteral("Default")).AsBoolean() || found == templ) {
        Msg(25, MB_ICONINFORMATION, name);
        return false;
    }
    if (Msg(11, MB_YESNO | MB_ICONQUESTION, name) != mrYes)
        return false;
    // Asked again after the question, during which the file may have disappeared.
    if (!fileExists(found)) {
        Data1->ShowMsg(63);
        return false;
    }
    replacedCustId = found;
    return true;
}

void TfrmNewFile::NewBtnClick(QObject*)
{
    const QString name = NewName->text().trimmed();
    // The trimmed name is written back because CheckTargetLibrary reads the edit field itself;
    // both must work with the same text.
    NewName->setText(name);
    const int templ = templateId();
    if (templ == 0 || name.isEmpty()) {
        Msg(18, MB_ICONINFORMATION);
        if (templ != 0)
            NewName->setFocus();
        else
            ListBox->setFocus();
        return;
    }
    db::DataSet* libs = Data1->LibTQ;
    if (!libs->Active() || libs->IsEmpty() || LibSel->currentIndex() < 0)
        return;
    const int idLib = libs->FieldByName(kFieldIdLib).AsInteger();
    // Library 1 and the library already in use need no passcode. A true result from
    // AskLibraryPasscode ends the attempt.
    if (idLib >= 2 && idLib != Data1->CurLibId && RestrictedMode &&
        Data1->AskLibraryPasscode(MsgText(39) + QStringLiteral(" - ") + libs->FieldByName(kFieldNameLib).AsString(), idLib))
        return;

    db::DataSet* customer = Data1->Customer;
    Data1->CustTQ->SetFilter(QStringLiteral("id_lib=%1").arg(idLib));
    // From here on, each failing way out returns to this record, so the file that was current
    // before the attempt is current again.
    const db::Bookmark mark = customer->GetBookmark();
    const auto release = [] { Data1->Librarys->ReleaseRecordLocks(); };
    int replaced = 0;
    if (!CheckTargetLibrary(replaced)) {
        customer->ReturnTo(mark);
        release();
        return;
    }
    bool stored = false;
    try {
        // CopyRecordToNew works on the current record, so the template must be found first. If it
        // is gone, the list is reloaded to show what is left.
        if (!customer->Locate(kFieldIdCust, templ)) {
            Data1->ShowMsg(63);
            release();
            customer->ReturnTo(mark);
            ListBox->LoadItems();
            return;
        }
        Data1->CopyRecordToNew();
        customer->FieldByName(kFieldNameCust).SetAsString(name);
        // The same-named file goes only together with the new one being stored.
        stored = replaced ? Data1->ReplaceCustomerFile(replaced) : Data1->SaveCustomerFile();
    } catch (const db::DbError&) {
        // Discards the half-made copy before the record position is restored.
        customer->Cancel();
        Data1->ShowMsg(63);
        release();
        customer->ReturnTo(mark);
        ListBox->LoadItems();
        return;
    }
    if (!stored) {
        release();
        customer->ReturnTo(mark);
        return;
    }
    // Read only after the store has succeeded, so that the new file, and not the template, becomes
    // the current one.
    Data1->CurCustId = customer->FieldByName(kFieldIdCust).AsInteger();
    Data1->CurLibId = customer->FieldByName(kFieldIdLib).AsInteger();
    customer->ReleaseOtherRecordLocks();
    release();
    done(mrOk);
}

}  // namespace pravel
