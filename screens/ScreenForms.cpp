#include "screens/ScreenForms.h"

#include "foundation/DynForm.h"
#include "foundation/FormResource.h"
#include "foundation/Messages.h"
#include "screens/Tarsel.h"

namespace pravel {

namespace {

// A screen that cannot be built is reported; the file then shows without a screen.
template <class Screen>
QWidget* makeScreen()
{
    try {
        return new Screen;
    } catch (const FormError& e) {
        ShowExceptionMessage(QStringLiteral("%1 (%2, line %3)").arg(e.Message(), e.File()).arg(e.Line()));
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    }
    return nullptr;
}

}  // namespace

void RegisterScreenForms()
{
    RegisterDynForm(7, [] { return makeScreen<TpanTarsel_2>(); });
}

}  // namespace pravel
