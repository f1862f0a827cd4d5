// The programming screen of the open file's panel type in the main window: freeing the screen
// of the previous type, creating and docking the new one, loading it, and the caption and the
// customer header above it.

#include "mainwindow/Main.h"

#include "customers/Data1.h"
#include "foundation/DBControls.h"
#include "foundation/DynForm.h"
#include "foundation/Scaling.h"
#include "foundation/StandardComponents.h"
#include "foundation/StartupValues.h"
#include "mainwindow/PanelScreenApi.h"
#include "params/DisplayNames.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

namespace pravel {

namespace {

// The screen of each family: its registry name, and the types it serves.
struct ScreenEntry {
    // Serves twice: registryNumber looks it up to get the number IsDynFormRegistered takes, and
    // screenApi finds the live form by it.
    const char* name;
    std::initializer_list<int> types;
};
// No type stands in two rows, so the first match in screenNameOf is the only one. A type without a
// row, such as 13, gets an empty name.
const ScreenEntry kScreens[] = {
    {"panQuimbo", {1}},
    {"panTarsel_2", {2, 5, 12, 14}},
    {"panDravon_3", {3}},
    {"panVesko_4", {4, 7, 8, 9}},
    {"panWLess_6", {6, 11}},
    {"panWLess_10", {10, 15}},
};

// PaneV18Change recognises this note in the status bar by comparing the text, so showing and
// clearing it must use the same constant.
const char* const kNoScreenNote = "The programming screen of this control panel is not available yet.";

// Several types can share a screen: 2, 5, 12 and 14 give "panTarsel_2". A type outside the table
// gives an empty string.
QString screenNameOf(int panelType)
{
    for (const ScreenEntry& e : kScreens) {
        for (const int t : e.types) {
            if (t == panelType)
                return QLatin1String(e.name);
        }
    }
    return QString();
}

// Null when the name is empty, when no such form is alive, or when the form does not implement the
// interface, so callers need to test only the pointer.
PanelScreenApi* screenApi(const QString& name)
{
    return name.isEmpty() ? nullptr : dynamic_cast<PanelScreenApi*>(DynFormInstance(name));
}

int registryNumber(const QString& name)
{
    // toInt gives 0 when the entry is empty or is not a number.
    return DynForms().Values(name).toInt();
}

// The fallback is used both when there is no message parameter and when its line is empty, so a
// caption set from here does not go blank.
QString msgText(TParameter* msges, int line, const char* fallback)
{
    const QString text = msges ? msges->GetLookUpName(line) : QString();
    return text.isEmpty() ? QLatin1String(fallback) : text;
}

}  // namespace

// Finds the docked screen by its panes and not by the type of the open file: while files change,
// Data1->CPType already belongs to the new file and the panes still to the old one. The test of
// dockedPanes_ keeps a screen without panes from matching a null pointer.
PanelScreenApi* TMainForm::DockedScreen() const
{
    for (const ScreenEntry& e : kScreens) {
        PanelScreenApi* api = screenApi(QLatin1String(e.name));
        if (api && dockedPanes_ && api->Panes() == dockedPanes_.data())
            return api;
    }
    return nullptr;
}

// Brings the header back from a screen's scroll area to the top of the page. Both branches
// reparent it; without a box layout Qt leaves it hidden after setParent, and PaneV18Change shows
// it again.
void TMainForm::placeHeader(bool onPage)
{
    if (!onPage)
        return;
    if (auto* box = qobject_cast<QBoxLayout*>(Page->layout())) {
        box->insertWidget(0, DBItems);
    } else {
        DBItems->setParent(Page);
    }
}

// Needs dockedPanes_ to be set. The order matters: the panes are hidden, the header leaves the
// screen, the panes go back to their own form, and only then is that form freed.
void TMainForm::freeDockedScreen()
{
    RescalePending = true;
    // The editor that loses the focus must not complain about a short code meanwhile.
    TParameter* code = APassCode->Parameter();
    // Kept so that the minimum can be put back right after hide(); the zero is to last only while
    // the focus moves.
    const int minLength = code ? code->MinLength() : 0;
    if (code)
        code->SetMinLength(0);
    dockedPanes_->hide();
    if (code)
        code->SetMinLength(minLength);
    // The header may be a child of the screen's scroll area, and Qt deletes children with their
    // parent, so it has to leave before the form is freed.
    placeHeader(true);
    for (const ScreenEntry& e : kScreens) {
        const QString name = QLatin1String(e.name);
        PanelScreenApi* api = screenApi(name);
        if (!api || api->Panes() != dockedPanes_.data())
            continue;
        QWidget* form = api->ScreenForm();
        // The panes were moved to the page when docked. As children of their form again they go
        // with it and do not stay behind on the page.
        dockedPanes_->setParent(form);
        if (auto* box = qobject_cast<QBoxLayout*>(form->layout()))
            box->addWidget(dockedPanes_);
        ShowDynForm(name, dfFree);
        break;
    }
    // Cleared even when no row matched, so that PaneV18Change starts without a docked screen.
    dockedPanes_ = nullptr;
    dockedForm_ = nullptr;
}

// Speaks only of types that have a row in the table but no registered form. A type without a row
// passes without a note.
void TMainForm::showNoScreenNote(int panelType)
{
    const QString name = screenNameOf(panelType);
    if (!name.isEmpty() && !IsDynFormRegistered(registryNumber(name))) {
        HoldStatusText(QLatin1String(kNoScreenNote));
    }
}

// Brings the page in line with the open file. Without a file the panes are hidden but their form
// stays alive; a file of the last docked type only reloads the values; another type frees the old
// screen and docks a new one.
void TMainForm::PaneV18Change(QObject*)
{
    if (!Data1)
        return;
    const int type = Data1->CPType;
    if (Data1->CurCustId == 0) {
        if (dockedPanes_)
            dockedPanes_->hide();
        // With 0 here the next file goes through the docking branch even if it has the type shown
        // before, and the hidden screen is freed there.
        lastDockedType_ = 0;
        DBItems->hide();
        NoFileNote->show();
    } else {
        // Types are compared, not screen names: going from type 2 to type 5 rebuilds the screen
        // although both use "panTarsel_2".
        if (type != lastDockedType_) {
            if (dockedPanes_)
                freeDockedScreen();
            if (!panelHoles_)
                panelHoles_ = std::make_unique<StringList>();
            if (!skipList_)
                skipList_ = std::make_unique<StringList>();

            const QString name = screenNameOf(type);
            PanelScreenApi* screen = nullptr;
            if (!name.isEmpty() && IsDynFormRegistered(registryNumber(name))) {
                if (type == 6 || type == 11) {
                    // The merge comes before the screen is created, so that the form starts on the
                    // merged parameters. With either module missing nothing is merged.
                    auto* base = qobject_cast<TDataModule*>(FindParamModule(QStringLiteral("ParamWLess")));
                    auto* restore = qobject_cast<TDataModule*>(FindParamModule(QStringLiteral("ParamOrigWLess")));
                    // The map's own merge, so that the US edition keeps its names for the alarms.
                    if (auto* wireless = qobject_cast<TParamWLess*>(base); wireless && restore)
                        wireless->MergeParamModule(restore);
                    else if (base && restore)
                        MergeParamModule(base, restore);
                }
                ShowDynForm(name, dfCreate);
                // Asked for after the creation, because only a live form has an instance. If it is
                // null, the branch for types without a screen takes over.
                screen = screenApi(name);
            }
            if (screen) {
                // The note of an earlier file without a screen does not speak of this one.
                if (StatusBar1->Panel(0)->text() == QLatin1String(kNoScreenNote)) {
                    StatusBar1->SetPanelText(0, QString());
                    StatusHold = false;
                }
                // The access level is applied before the panes are shown, so that what it hides
                // does not appear first.
                screen->HideByAccessLevel(Data1->AccessLevel);
                dockedPanes_ = screen->Panes();
                dockedForm_ = screen->ScreenForm();
                if (QScrollArea* general = screen->GenScrollBox()) {
                    // The header becomes the first item of the scrolled content, so the view goes
                    // back to its top left corner to show it.
                    general->horizontalScrollBar()->setValue(0);
                    general->verticalScrollBar()->setValue(0);
                    // A scroll area has no inner widget until one is set; the header then goes
                    // onto the area itself.
                    QWidget* inner = general->widget() ? general->widget() : general;
                    if (auto* box = qobject_cast<QBoxLayout*>(inner->layout()))
                        box->insertWidget(0, DBItems);
                    else {
                        DBItems->setParent(inner);
                        DBItems->move(0, 0);
                    }
                }
                // The stretch of 1 gives the panes the spare room of the page.
                if (auto* box = qobject_cast<QBoxLayout*>(Page->layout()))
                    box->addWidget(dockedPanes_, 1);
                else
                    dockedPanes_->setParent(Page);
                dockedPanes_->show();
                // Qt orders tabs only between widgets of the same window, so this has to follow
                // the docking.
                QWidget::setTabOrder(DBItems, dockedPanes_);
            } else {
                placeHeader(true);
                showNoScreenNote(type);
            }
        }
        // The note also shows for an open file whose type got no screen.
        NoFileNote->setVisible(!dockedPanes_);
        // Reparenting may have hidden the header, and it was hidden on purpose while no file was
        // open.
        if (DBItems->isHidden())
            DBItems->show();

        APassCode->Loaded();
        // The code of the previous file is emptied first. RefreshPanelScreen writes the new one,
        // but it returns early when the type has no screen, and the old code would then stay.
        if (TParameter* code = APassCode->Parameter()) {
            QString empty;
            code->UpdValues(empty, 1, 'W');
        }
        APassCode->SetText();
        // APassCode as the sender marks the loading of a file: it makes types 10 and 15 take their
        // texts anew and lets the mirrored code be written.
        RefreshPanelScreen(APassCode);
        // Recorded even when nothing was docked, so that a second file of the same type does not
        // repeat the attempt.
        lastDockedType_ = type;
    }
    UpdateTitle();

    // The header: the name and version rows; on the wireless types that report signatures the
    // screen's adaptation had the version row and the device rows below it filled.
    if (type != 10 && type != 11 && type != 15) {
        CurDevSignVerCPLabel->setText(FVersion->text());
        clearDevSignLabels();
    }
    NameLbl->setText(type == 11 ? msgText(Msges, 2, "Control Panel ID") : msgText(Msges, 3, "Name"));
    QString shownName = FName->text();
    if (type == 11) {
        // Type 11 shows the value of InUName in place of the file's name. If the module or the
        // parameter is not there, the name stays.
        if (auto* id = qobject_cast<TParameter*>(
                FindModuleComponent(FindParamModule(QStringLiteral("ParamWLess")), QStringLiteral("InUName")))) {
            shownName.clear();
            id->UpdValues(shownName, 1, 'R');
        }
    }
    CurCPName->setText(shownName);
    scheduleActionUpdate();
}

// Loads the values of the open file into its screen, after fitting captions, version and language
// to the type. With a null sender the access code is shown but not written into the parameter of
// APassCode.
void TMainForm::RefreshPanelScreen(QObject* sender)
{
    if (!Data1)
        return;
    // Each refresh starts from the hidden box and the plain caption; the cases below show the box
    // again for the types that have it.
    DialGSM->hide();
    DialOnes->setText(msgText(Msges, 0, "Dial Once"));
    const int type = Data1->CPType;
    const QString name = screenNameOf(type);
    PanelScreenApi* screen = screenApi(name);
    if (!screen)
        return;
    // Without a current customer row the version is empty, and AdaptToVersion is given that empty
    // text.
    const QString version = Data1->Customer && Data1->Customer->Active() && !Data1->Customer->IsEmpty()
                                ? Data1->Customer->FieldByName(QStringLiteral("Version")).AsString()
                                : QString();
    // For types 3 and 14: the box appears, and the caption changes to the callback text only while
    // the box is checked.
    const auto callbackCaption = [this] {
        DialGSM->show();
        DialOnes->setEnabled(true);
        if (DialGSM->isChecked())
            DialOnes->setText(msgText(Msges, 1, "Callback"));
    };
    TranslationServices* lang = TranslationService();
    switch (type) {
    case 1:
        break;
    // Type 14 uses the same screen as 2, 5 and 12 but also has the callback box, so it has a case
    // of its own.
    case 14:
        callbackCaption();
        screen->SetOtherLanguage(OtherLanguageChecked());
        break;
    case 2:
    case 5:
    case 12:
        screen->SetOtherLanguage(OtherLanguageChecked());
        break;
    case 3:
        callbackCaption();
        screen->SetOtherLanguage(OtherLanguageChecked());
        break;
    case 6:
    case 11:
        DialGSM->show();
        break;
    case 10:
    case 15:
        DialGSM->show();
        // The adaptation below sets captions of its own; the default texts go back first, so
        // that the translation covers what it sets.
        if (sender == APassCode && OtherLanguageChecked() && lang) {
            LngOther->setChecked(false);
            const int index = lang->RegisterFormTexts(name, screen->ScreenForm(), true);
            lang->LangChgChange(QString::number(index), false);
            LngOther->setChecked(true);
        }
        break;
    default:
        break;
    }
    screen->AdaptToVersion(version);
    ScaleFormToScreen(screen->ScreenForm());
    // Completes the step of types 10 and 15 above: the texts are taken again after AdaptToVersion
    // has set its captions, and translated if the other language is on.
    if ((type == 10 || type == 15) && sender == APassCode && lang) {
        const int index = lang->ReloadFormTexts(screen->ScreenForm());
        if (OtherLanguageChecked())
            lang->LangChgChange(QString::number(index), false);
    }

    // Override cursors are stacked by Qt, so this one needs the restoreOverrideCursor at the end;
    // a return added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QObject* component : screen->ScreenComponents()) {
        if (auto* edit = qobject_cast<TParEdit*>(component)) {
            edit->SetText();
        } else if (auto* grid = qobject_cast<TParamGrid*>(component)) {
            // Dependent grids are left out here. The dependent fields are refreshed after the
            // loop, once the others show their values.
            if (!grid->Dependent())
                grid->SetText();
        }
    }
    if (screen->HasDependentFields())
        screen->RefreshDependentFields();

    // The main window's access-code editor mirrors the screen's; below levels 1 and 3 it shows
    // only as many stars as the code has characters.
    const int level = Data1->AccessLevel;
    const QString code = screen->PravelAccCode() ? screen->PravelAccCode()->text() : QString();
    // With level 2 and a code of four characters, an empty text is mirrored and the editor shows
    // "****". With level 1 or 3 the code itself is mirrored.
    const QString mirrored = level == 1 || level == 3 ? code : QString();
    if (sender) {
        if (TParameter* p = APassCode->Parameter()) {
            QString text = mirrored;
            p->UpdValues(text, 1, 'W');
        }
    }
    APassCode->SetText();
    // The stars are set only while the editor lacks the focus, so that they do not get in the way
    // of typing.
    if (APassCode->text().isEmpty() && level != 1 && level != 3 && QApplication::focusWidget() != APassCode)
        APassCode->setText(QString(code.size(), QLatin1Char('*')));
    applyCellularBox(false);
    QApplication::restoreOverrideCursor();
}

// Library "North", file "Shop" and model name "M" give "North/Shop (M)"; a library alone gives
// "North". The result is appended to both the application name and the window caption.
void TMainForm::UpdateTitle()
{
    QString result;
    if (Data1 && (Data1->CurLibId != 0 || Data1->CurCustId != 0)) {
        db::DataSet* customer = Data1->Customer;
        if (customer && customer->Active() && Data1->Librarys && Data1->Librarys->Active() && !Data1->Librarys->IsEmpty())
            result = Data1->Librarys->FieldByName(QStringLiteral("name_lib")).AsString();
        if (Data1->CurCustId != 0 && customer && customer->Active() && !customer->IsEmpty()) {
            QString name = customer->FieldByName(QStringLiteral("name_cust")).AsString();
            if (Data1->IsDefaultFile)
                name = ApplyCPSubstitutions(name);
            // Stays empty when CPPar has no current row; CPModelName then has only the type and
            // the version to go by.
            QString model;
            if (Data1->CPPar && Data1->CPPar->Active() && !Data1->CPPar->IsEmpty())
                model = Data1->CPPar->FieldByName(QStringLiteral("CP_Name")).AsString();
            result += QLatin1Char('/') + name + QLatin1String(" (") +
                      CPModelName(model, customer->FieldByName(QStringLiteral("id_s_type")).AsInteger(),
                                  customer->FieldByName(QStringLiteral("Version")).AsString()) +
                      QLatin1Char(')');
        }
    }
    // With nothing open both texts go back to their plain form, so that no name of a closed file
    // stays in the caption.
    if (!result.isEmpty()) {
        QGuiApplication::setApplicationDisplayName(AppTitle + QLatin1String(" - ") + result);
        setWindowTitle(TitleText + QLatin1String(" - ") + result);
    } else {
        QGuiApplication::setApplicationDisplayName(AppTitle);
        setWindowTitle(TitleText);
    }
}

}  // namespace pravel
