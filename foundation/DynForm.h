#pragma once

// Forms that are not permanent are created, shown and freed on demand by name. Each name has a
// fixed number and kind: kind 1 is a modal dialog that lives for one showing, kind 2 a window
// that stays until it is freed (or frees itself). The subsystem that provides a form registers
// its factory under the form's number.

#include "platform/StringList.h"

#include <QString>

#include <functional>

class QWidget;

namespace pravel {

enum class DynFormKind { Modal = 1, Modeless = 2 };

// ShowDynForm modes.
enum : int { dfShow = 1, dfCreate = 2, dfFree = 3 };

// "frmCommSet=1" ... "frmMagUniDet=31", "All=31": the names and numbers of the forms.
const StringList& DynForms();
int DynFormCount();
DynFormKind DynFormKindOf(int number);
QString DynFormName(int number);

// Creates the form with the application as owner (no parent). A kind-1 factory returns a QDialog.
using DynFormFactory = std::function<QWidget*()>;
void RegisterDynForm(int number, DynFormFactory factory);
bool IsDynFormRegistered(int number);

// Mode 1 shows (a kind-1 form modally, freed afterwards; a kind-2 form modelessly, created when
// needed), mode 2 creates without showing, mode 3 frees. Returns the modal result of a modal
// showing, else 0. "All" works only with mode 2: it makes every form known to the translation
// form and frees again whatever it created.
int ShowDynForm(const QString& name, int mode);

struct DynFormSlotResult {
    DynFormKind kind = DynFormKind::Modal;
    QWidget* form = nullptr;
    bool created = false;
};
DynFormSlotResult DynFormSlot(int number, int mode);

// The live form of a number or name, or nullptr.
QWidget* DynFormInstance(int number);
QWidget* DynFormInstance(const QString& name);
template <class T>
T* DynFormAs(const QString& name)
{
    return dynamic_cast<T*>(DynFormInstance(name));
}
// A control of a form by name, also while the form's pages are docked in another window: a form
// whose pages may leave it names its page control in the property kDockedPagesProperty.
inline constexpr const char* kDockedPagesProperty = "dockedPages";
QWidget* DynFormControl(QWidget* form, const QString& name);
QWidget* DynFormControl(const QString& form, const QString& name);
// The number of a live form, or 0.
int DynFormNumberOf(const QWidget* form);

// The alternative-language byte of a form number: when set, the alternative texts are applied
// to the form whenever the registry hands it out, even with "&Other Language" off.
void SetDynFormAltLanguage(int number, bool on);
bool DynFormAltLanguage(int number);

// Frees every live form and forgets the factories (end of run, tests).
void ResetDynForms();

}  // namespace pravel
