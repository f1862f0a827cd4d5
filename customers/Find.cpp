/*
 * Lists customer files from a joined query and makes a chosen one the current file. Opening Sort
 * empties the cache of shown texts, then looks up the fields those texts depend on; the list's
 * texts and the level field are worked out from them row by row. SelectClick serves three kinds of
 * sender, each with its own way of placing Sort on a row, and hands that row to selectFromSort.
 * The ids in Data1 change only after the file has been opened, and Result tells the caller how it
 * went.
 */
#include "customers/Find.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "customers/MsgTable.h"
#include "customers/Open.h"
#include "foundation/ColListView.h"
#include "foundation/Messages.h"
#include "foundation/Scaling.h"
#include "foundation/Services.h"
#include "foundation/StartupValues.h"
#include "params/DisplayNames.h"
#include "params/Versions.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>

namespace pravel {

// Set by the first dialog constructed and cleared when that same one is destroyed; further
// instances leave it alone.
TfrmFind* frmFind = nullptr;

// Each field is given as its name in the data set, its SQL expression and its declared type.
// Default is quoted in the SQL because it is a reserved word there.
db::QuerySource TfrmFind::SortQuery()
{
    // Libraries join as they must (a file lives in one); the panel-type table joins from the
    // outside, so that a file of a type the table lacks is still found, opened and deleted.
    return {QStringLiteral("customer JOIN librarys ON librarys.id_lib = customer.id_lib "
                           "LEFT JOIN CPPar ON CPPar.Id_type = customer.id_s_type"),
            QStringLiteral("customer.rowid"),
            {
                {QStringLiteral("id_cust"), QStringLiteral("customer.id_cust"), QStringLiteral("INTEGER")},
                {QStringLiteral("Default"), QStringLiteral("customer.\"Default\""), QStringLiteral("BOOLEAN")},
                {QStringLiteral("DTime"), QStringLiteral("customer.DTime"), QStringLiteral("INTEGER")},
                {QStringLiteral("City"), QStringLiteral("customer.City"), QStringLiteral("VARCHAR(25)")},
                {QStringLiteral("Address"), QStringLiteral("customer.Address"), QStringLiteral("TEXT")},
                {QStringLiteral("name_cust"), QStringLiteral("customer.name_cust"), QStringLiteral("VARCHAR(40)")},
                {QStringLiteral("id_s_type"), QStringLiteral("customer.id_s_type"), QStringLiteral("INTEGER")},
                {QStringLiteral("Version"), QStringLiteral("customer.Version"), QStringLiteral("VARCHAR(30)")},
                {QStringLiteral("phone"), QStringLiteral("customer.phone"), QStringLiteral("VARCHAR(16)")},
                {QStringLiteral("id_lib"), QStringLiteral("customer.id_lib"), QStringLiteral("INTEGER")},
                {QStringLiteral("name_lib"), QStringLiteral("librarys.name_lib"), QStringLiteral("VARCHAR(30)")},
                {QStringLiteral("CP_Name"), QStringLiteral("CPPar.CP_Name"), QStringLiteral("VARCHAR(30)")},
            }};
}

TfrmFind::TfrmFind(QWidget* parent) : TCustDialog(parent)
{
    if (Data1) {
        Sort = new db::DataSet(Data1->Data, this);
        Sort->setObjectName(QStringLiteral("Sort"));
        Sort->SetQuery(SortQuery());
        // The files of a library in key order, the libraries one after the other: the order of
        // the customer table's list index, which holds every column the lists show.
        Sort->SetOrderBy(QStringLiteral("id_lib;id_cust"));
        Sort->SetFiltered(true);
        Sort->AddCalcField(QStringLiteral("PenLout"), db::FieldType::Integer,
                           [this](const db::DataSet& ds) { return SortCalcFields(ds); });
        Sort->BeforeOpen = [this](db::DataSet& ds) { SortBeforeOpen(ds); };
        // The field pointers are taken afresh at each opening, and the text handlers are attached
        // to the fields of that opening.
        Sort->AfterOpen = [this](db::DataSet& ds) {
            nameField_ = &ds.FieldByName(QStringLiteral("name_cust"));
            defaultField_ = &ds.FieldByName(QStringLiteral("Default"));
            typeField_ = &ds.FieldByName(kFieldPanelType);
            versionField_ = &ds.FieldByName(kFieldVersion);
            for (const char* name : {"name_cust", "Version", "CP_Name"})
                ds.FieldByName(QLatin1String(name)).OnGetText = [this](const db::Field& f) {
                    return Sortname_custGetText(f);
                };
        };
    }
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("SelectClick"), &TfrmFind::SelectClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmFind::stdCancelBtnClick);
    Handle(handlers, QStringLiteral("ColGridDblClick"), &TfrmFind::ColGridDblClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmFind.form"), handlers);
    ColLView = form.Get<TColListView>(QStringLiteral("ColLView"));
    Select = form.Get<QPushButton>(QStringLiteral("Select"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
    // As wide as its columns, and no wider or narrower; only its height may change.
    setMinimumWidth(750);
    setMaximumWidth(750);
    setMinimumHeight(210);
    ResetConstraints(this);
    if (!frmFind)
        frmFind = this;
}

TfrmFind::~TfrmFind()
{
    if (frmFind == this)
        frmFind = nullptr;
}

void TfrmFind::FormShow()
{
    CenterForm(MainFormWidget(), this);
    if (isMinimized())
        showNormal();
    Result = mrNo;
    // Callers empty the filter first: the list then holds every file of a supported type.
    if (!SupportedTypesFilter.isEmpty()) {
        // The supported types are added to whatever filter is set, so "id_lib=3" becomes "id_lib=3
        // and (...)". The brackets keep an "or" inside the type filter from loosening the first
        // condition.
        const QString filter = Sort->Filter();
        Sort->SetFilter(filter.isEmpty() ? SupportedTypesFilter
                                         : filter + QStringLiteral(" and (") + SupportedTypesFilter + QLatin1Char(')'));
    }
    ColLView->LoadItems();
}

int TfrmFind::FormClose(int)
{
    // The requested code is ignored, so Result has to be set before done() is called.
    return Result;
}

void TfrmFind::stdCancelBtnClick(QObject*)
{
    Result = mrNo;
    done(mrNo);
}

void TfrmFind::ColGridDblClick(QObject*)
{
    // The list is passed as the sender, which is neither a menu item nor part of the Open dialog,
    // so the focused row is used.
    SelectClick(ColLView);
}

void TfrmFind::SelectClick(QObject* sender)
{
    // Reset first, so each early return below reads as "no file chosen".
    Result = mrNo;
    if (!Data1 || !Sort)
        return;
    const bool fromMenu = sender && (qobject_cast<QAction*>(sender) || sender->objectName().startsWith(QLatin1String("Cur")));
    QWidget* senderWidget = qobject_cast<QWidget*>(sender);
    // The Open dialog shares Sort and calls in while this dialog may be hidden. Its row is the
    // record Sort already stands on, so nothing is located for it.
    const bool fromOpen = frmOpen && sender && (sender == frmOpen || (senderWidget && frmOpen->isAncestorOf(senderWidget)));
    if (fromMenu) {
        int id = 0;
        {
            WaitCursor wait;
            Sort->Close();
            Sort->Open();
            // The digit after "Cur" counts from 1: "Cur2" gives entry 2 and reads RecentFiles[1].
            // A name without a digit there gives 0, the id stays 0 and the click ends below.
            const int entry = sender->objectName().mid(3, 1).toInt();
            if (entry >= 1 && entry <= Data1->RecentFiles.Count())
                id = RecentFileId(Data1->RecentFiles[entry - 1]);
        }
        if (id <= 0 || !Sort->Locate(kFieldIdCust, id))
            return;
    } else if (!fromOpen) {
        if (!ColLView->GotoRowRecord(ColLView->FocusedRow()))
            return;
    }
    if (!Sort->Active() || Sort->IsEmpty())
        return;
    const bool selected = selectFromSort(sender, fromOpen, fromMenu);
    // A menu click has no list to reload and no dialog to close; the caller reads Result.
    if (fromMenu)
        return;
    if (selected) {
        if (isVisible())
            done(mrOk);
    } else if (isVisible()) {
        // The file may have been changed or locked meanwhile.
        ColLView->LoadItems();
    }
}

bool TfrmFind::selectFromSort(QObject*, bool fromOpen, bool)
{
    const int idCust = Sort->FieldByName(kFieldIdCust).AsInteger();
    const int idLib = Sort->FieldByName(kFieldIdLib).AsInteger();
    const QString prompt = MsgText(39) + QStringLiteral(" - ") + Sort->FieldByName(QStringLiteral("name_lib")).AsString();
    // The Open dialog remembers the library it last got into, while the other senders go by the
    // current library. Libraries up to 1 are never asked for.
    const int unlocked = fromOpen ? frmOpen->UnlockedLib : Data1->CurLibId;
    if (RestrictedMode && idLib > 1 && idLib != unlocked) {
        if (Data1->AskLibraryPasscode(prompt, idLib))
            return false;
    }
    // Noted before the file is opened, so that a refused file does not bring up the passcode
    // question again for its library.
    if (fromOpen)
        frmOpen->UnlockedLib = idLib;
    // Locks the file for this workstation; a file another one holds is refused with message 63.
    if (!Data1->OpenCustomerFile(idCust))
        return false;
    // Set after the open has succeeded, so a refused file leaves both ids as they were.
    Data1->CurCustId = idCust;
    Data1->CurLibId = idLib;
    Result = mrOk;
    return true;
}

void TfrmFind::SortBeforeOpen(db::DataSet& dataSet)
{
    // Emptied even outside network mode, as the texts may have changed between openings. The Data1
    // hooks run in network mode only, and the customer one is skipped while Data1 reports unsaved
    // changes.
    shown_.clear();
    if (!Data1 || !Data1->NetworkMode)
        return;
    if (!Data1->IsModified())
        Data1->CustTQBeforeOpen(dataSet);
    Data1->LibTQBeforeOpen(dataSet);
}

// Folds levels that count as the same class into one number; a type not listed gives 0.
int TfrmFind::FileLevel(int panelType, const QString& version)
{
    switch (panelType) {
    case 1: {
        const int level = QuimboVersionLevel(version);
        // Everything above 1 becomes 2, while 1 and lower pass unchanged.
        return level > 1 ? 2 : level;
    }
    case 6:
        return VersionLevel6(version);
    case 8:
    case 9: {
        const int level = VersionLevelVesko(version, panelType);
        // Up to 200 gives 0, and 202 joins 201; 203, for instance, stays 203.
        if (level <= 200)
            return 0;
        return level == 202 ? 201 : level;
    }
    case 10: {
        const int level = VersionLevel10(version);
        // Level 8 is classed as 4 and level 7 as 5; others pass through.
        return level == 8 ? 4 : (level == 7 ? 5 : level);
    }
    case 11:
        return VersionLevel11(version);
    case 15:
        return VersionLevel15(version);
    default:
        return 0;
    }
}

QVariant TfrmFind::SortCalcFields(const db::DataSet& ds) const
{
    const db::Field& type = ds.FieldByName(kFieldPanelType);
    // A file without a type gets 0, the same as an unknown type.
    if (type.IsNull())
        return 0;
    return FileLevel(type.AsInteger(), ds.FieldByName(kFieldVersion).AsString());
}

QString TfrmFind::ListVersion(int panelType, const QString& version)
{
    if ((panelType != 10 && panelType != 11 && panelType != 15) || !version.startsWith(QLatin1Char('S')))
        return version;
    // The number holds major, minor and build in one byte each, printed in hexadecimal. 0x31 moves
    // up to 0x3100 and shows as S0.31.00; 0x105 with one dot becomes 0x10500 and shows as
    // S1.05.00. 0x3102 with two dots is already complete and shows as S0.31.02.
    quint32 n = quint32(VersionNumber(version));
    const qsizetype dots = version.count(QLatin1Char('.'));
    // Short forms stand for the leading parts: S31 is 0.31, S1.05 is 1.05.
    if (n < 256)
        n <<= 8;
    else if (n < 65536 && dots < 2)
        n <<= 8;
    return QString::asprintf("S%X.%.2X.%.2X", n >> 16, (n >> 8) & 0xFF, n & 0xFF);
}

QString TfrmFind::Sortname_custGetText(const db::Field& field) const
{
    const QString text = field.AsString();
    // typeField_ stands for all four pointers, which are set together; before the first opening
    // the stored text is shown.
    if (!typeField_ || &field.DataSetOf() != Sort)
        return text;
    // The name of an ordinary file is the user's own text; that of a default file is worked out
    // like a model name.
    if (&field == nameField_ && !defaultField_->AsBoolean())
        return text;
    const int type = typeField_->AsInteger();
    const bool isVersion = &field == versionField_;
    if (isVersion && type != 10 && type != 11 && type != 15)
        return text;
    // For the version field the text is itself the version, so the key's version stays empty. The
    // letter keeps equal texts of different fields apart.
    ShownKey key{&field == nameField_ ? 'n' : (isVersion ? 'v' : 'c'), type,
                 isVersion ? QString() : versionField_->AsString(), text};
    const auto it = shown_.constFind(key);
    if (it != shown_.cend())
        return it.value();
    const QString shown = isVersion ? ListVersion(type, text) : CPModelName(text, type, key.version);
    // The key is moved away here, so the text has to be worked out before this line.
    shown_.insert(std::move(key), shown);
    return shown;
}

}  // namespace pravel
