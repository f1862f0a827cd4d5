/*
 * Keeps a table of named, numbered forms and one slot per number with its factory and live window.
 * ShowDynForm turns a name into a number, has DynFormSlot fetch or create the form, passes it to
 * the translation service, then shows, keeps or frees it by mode and kind. A factory must be
 * registered first, or a form that is not live stays null and nothing is shown. The slots are
 * static and hold widgets, so calls belong on the GUI thread.
 */
#include "foundation/DynForm.h"

#include "foundation/Messages.h"
#include "foundation/Scaling.h"
#include "foundation/Services.h"
#include "platform/IntParse.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <vector>

namespace pravel {

namespace {

// An entry's position gives its number, so inserting or reordering entries renumbers the forms,
// including 3 and 28, which the code tests by number.
struct FormEntry {
    const char* name;
    DynFormKind kind;
};

constexpr DynFormKind M = DynFormKind::Modal;
constexpr DynFormKind S = DynFormKind::Modeless;

// Index = number - 1.
constexpr FormEntry kForms[] = {
    {"frmCommSet", M},  {"frmConvert", S},  {"speAbout", M},    {"repComp", M},     {"frmDelLib", M},
    {"frmExpTFile", M}, {"panTarsel_2", S}, {"repParVal", M},   {"repHexVal", M},   {"panQuimbo", S},
    {"frmImpCode", M},  {"repLogList", M},  {"lgvTarsel_2", S}, {"frmMove", M},     {"frmNewFile", M},
    {"frmNewLib", M},   {"frmRenameLi", M}, {"frmRename", M},   {"frmSaveAs", M},   {"frmCompare", M},
    {"panDravon_3", S}, {"monQuimbo", S},   {"monTarsel_2", S}, {"panVesko_4", S},  {"panWLess_6", S},
    {"monWLess_6", S},  {"repWLess", M},    {"lgvWLess_6", S},  {"repCompWL", M},   {"panWLess_10", S},
    {"frmMagUniDet", M},
};
constexpr int kCount = int(std::size(kForms));
constexpr int kAboutNumber = 3;

struct Slot {
    DynFormFactory factory;
    QPointer<QWidget> form;
};

std::vector<Slot>& formSlots()
{
    // The extra element lets the number itself be the index; element 0 belongs to no form. The
    // vector keeps its size, so ShowDynForm's Slot reference stays valid while a modal dialog
    // runs.
    static std::vector<Slot> all(kCount + 1);
    return all;
}

std::vector<bool>& altBytes()
{
    static std::vector<bool> bytes;
    return bytes;
}

void freeSlot(Slot& slot)
{
    // The slot is emptied before the delete, so code run by the form's destructor finds no live
    // form under this number. For an empty slot the delete does nothing.
    QWidget* form = slot.form.data();
    slot.form = nullptr;
    delete form;
}

bool validNumber(int number)
{
    return number >= 1 && number <= kCount;
}

}  // namespace

const StringList& DynForms()
{
    static const StringList list = [] {
        StringList l;
        for (int i = 0; i < kCount; ++i)
            l.Add(QStringLiteral("%1=%2").arg(QLatin1String(kForms[i].name)).arg(i + 1));
        l.Add(QStringLiteral("All=%1").arg(kCount));
        return l;
    }();
    return list;
}

int DynFormCount()
{
    return kCount;
}

DynFormKind DynFormKindOf(int number)
{
    return validNumber(number) ? kForms[number - 1].kind : DynFormKind::Modal;
}

QString DynFormName(int number)
{
    return validNumber(number) ? QLatin1String(kForms[number - 1].name) : QString();
}

void RegisterDynForm(int number, DynFormFactory factory)
{
    if (validNumber(number))
        formSlots()[size_t(number)].factory = std::move(factory);
}

bool IsDynFormRegistered(int number)
{
    return validNumber(number) && bool(formSlots()[size_t(number)].factory);
}

DynFormSlotResult DynFormSlot(int number, int mode)
{
    DynFormSlotResult r;
    if (!validNumber(number))
        return r;
    r.kind = DynFormKindOf(number);
    Slot& slot = formSlots()[size_t(number)];
    // A modeless window may have freed itself; the guarded reference is empty then.
    const bool mayCreate = mode != dfFree && (number != kAboutNumber || mode == dfShow);
    // Freeing must not create a form just to delete it, and form 3 is created only to be shown. A
    // form that is already live is reused, and created stays false for it.
    if (!slot.form && mayCreate && slot.factory) {
        slot.form = slot.factory();
        if (slot.form && slot.form->objectName().isEmpty())
            slot.form->setObjectName(DynFormName(number));
        r.created = bool(slot.form);
    }
    r.form = slot.form.data();
    return r;
}

int ShowDynForm(const QString& name, int mode)
{
    // Filled only when empty, so flags set earlier by SetDynFormAltLanguage survive.
    if (altBytes().empty())
        altBytes().assign(size_t(DynForms().Values(QStringLiteral("All")).toInt()) + 1, false);
    const bool all = name.compare(QLatin1String("All"), Qt::CaseInsensitive) == 0;
    if (all && mode != dfCreate)
        return 0;

    std::vector<int> numbers;
    const QString value = DynForms().Values(name);
    int n = 0;
    if (value.isEmpty() || !TryStrToInt(value, n))
        return 0;
    if (all) {
        for (int i = 1; i <= n; ++i)
            numbers.push_back(i);
    } else {
        numbers.push_back(n);
    }

    int result = 0;
    for (const int number : numbers) {
        const DynFormSlotResult s = DynFormSlot(number, mode);
        Slot& slot = formSlots()[size_t(number)];
        int index = -1;
        if (TranslationServices* lang = TranslationService()) {
            try {
                index = lang->RegisterFormTexts(QString(), s.form, true);
            } catch (const std::exception& e) {
                ShowExceptionMessage(QString::fromUtf8(e.what()));
            }
        }
        if (all) {
            // Only forms created in this pass are freed; a window that was already live keeps its
            // slot and stays open.
            if (s.created && s.form)
                freeSlot(slot);
            continue;
        }
        MainWindowServices* main = MainWindowService();
        if (mode != dfFree && ((main && main->OtherLanguageChecked()) || DynFormAltLanguage(number))) {
            if (TranslationServices* lang = TranslationService())
                lang->LangChgChange(QString::number(index), false);
        }
        // Read again from the guarded slot, not from s.form, so a form destroyed during the calls
        // above is seen as null.
        QWidget* form = slot.form.data();
        if (!form)
            continue;
        form->setProperty("helpContext", 1);
        // A modal form outlives this block only with dfCreate: dfShow frees it once the dialog
        // returns, dfFree at once. The dialog's result is copied out before that, and a widget
        // that is no QDialog leaves it at 0.
        if (s.kind == DynFormKind::Modal) {
            if (mode == dfShow) {
                CenterForm(nullptr, form);
                if (auto* dialog = qobject_cast<QDialog*>(form))
                    result = CurrentPrompter().ExecDialog(*dialog);
            }
            if (mode != dfCreate)
                freeSlot(slot);
        } else if (mode == dfShow) {
            if (number == 28) {  // the wireless event-log view follows the screen font
                ApplyScreenFont(form);
                ScaleAndCenterForm(form, true);
            } else {
                CenterForm(nullptr, form);
            }
            form->show();
        } else if (mode == dfFree) {
            freeSlot(slot);
        }
    }
    return result;
}

QWidget* DynFormInstance(int number)
{
    return validNumber(number) ? formSlots()[size_t(number)].form.data() : nullptr;
}

QWidget* DynFormInstance(const QString& name)
{
    return DynFormInstance(DynForms().Values(name).toInt());
}

QWidget* DynFormControl(QWidget* form, const QString& name)
{
    if (!form)
        return nullptr;
    if (auto* w = form->findChild<QWidget*>(name))
        return w;
    // Pages docked elsewhere are not among the form's children, so they are searched from their
    // own control. While that control is still the form's direct child, the first search has
    // covered it.
    auto* pages = qobject_cast<QWidget*>(form->property(kDockedPagesProperty).value<QObject*>());
    return pages && pages->parent() != form ? pages->findChild<QWidget*>(name) : nullptr;
}

QWidget* DynFormControl(const QString& form, const QString& name)
{
    return DynFormControl(DynFormInstance(form), name);
}

int DynFormNumberOf(const QWidget* form)
{
    // Without this test a null pointer would match the first empty slot and return its number.
    if (!form)
        return 0;
    for (int i = 1; i <= kCount; ++i) {
        if (formSlots()[size_t(i)].form.data() == form)
            return i;
    }
    return 0;
}

void SetDynFormAltLanguage(int number, bool on)
{
    if (altBytes().empty())
        altBytes().assign(size_t(kCount) + 1, false);
    if (number >= 0 && size_t(number) < altBytes().size())
        altBytes()[size_t(number)] = on;
}

bool DynFormAltLanguage(int number)
{
    // Before the flags are first filled, the size test fails for each number and it reads as off.
    return number >= 0 && size_t(number) < altBytes().size() && altBytes()[size_t(number)];
}

void ResetDynForms()
{
    // The slots themselves stay, so factories can be registered again afterwards.
    for (Slot& slot : formSlots()) {
        freeSlot(slot);
        slot.factory = nullptr;
    }
    altBytes().clear();
}

}  // namespace pravel
