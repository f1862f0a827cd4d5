#include "translation/Lang.h"

#include "foundation/DynForm.h"
#include "foundation/Notify.h"

namespace pravel {

TspeLang* speLang = nullptr;

namespace {

bool translatableName(const QString& name)
{
    static const char* const prefixes[] = {"frm", "pan", "rep", "mon", "lgv"};
    for (const char* p : prefixes) {
        if (name.startsWith(QLatin1String(p)))
            return true;
    }
    return false;
}

}  // namespace

TspeLang::TspeLang(QWidget* parent) : QWidget(parent)
{
    speLang = this;
    setObjectName(QStringLiteral("speLang"));
    SetTranslationService(this);
}

TspeLang::~TspeLang()
{
    if (TranslationService() == this)
        SetTranslationService(nullptr);
    if (speLang == this)
        speLang = nullptr;
}

int TspeLang::RegisterFormTexts(const QString& name, QWidget* form, bool collect)
{
    const QString key = form ? form->objectName() : name;
    if (key.isEmpty())
        return -1;
    const qsizetype index = names_.indexOf(key);
    if (index >= 0) {
        if (form)
            forms_[index] = form;
        return int(index);
    }
    if (!collect || !translatableName(key))
        return -1;
    names_.append(key);
    forms_.append(form);
    return int(names_.size() - 1);
}

void TspeLang::LangChgChange(const QString& index, bool note)
{
    MainWindowServices* main = MainWindowService();
    const bool alternative = main && main->OtherLanguageChecked();
    const bool all = index.compare(QLatin1String("All"), Qt::CaseInsensitive) == 0;
    bool ok = false;
    const int i = all ? 0 : index.toInt(&ok);
    if (!all && (!ok || i < 0))
        return;
    if (note)
        ShowNotify(QStringLiteral("Language"),
                   alternative ? QStringLiteral("Setting Alternative Strings. Wait...")
                               : QStringLiteral("Setting Default Strings. Wait..."),
                   false);
    if (all) {
        for (int k = 0; k < names_.size(); ++k)
            ApplyTo(k, alternative);
    } else if (i < names_.size()) {
        ApplyTo(i, alternative);
    }
    if (note)
        CloseNotify();
}

void TspeLang::ApplyTo(int index, bool alternative)
{
    // The texts themselves arrive with the translation utility; what the registry relies on
    // already holds: a form given texts remembers which language it got.
    if (const int number = DynFormNumberOf(forms_[index].data()); number > 0)
        SetDynFormAltLanguage(number, alternative);
}

}  // namespace pravel
