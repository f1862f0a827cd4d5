// What the translation asks of the main window.

#include "mainwindow/Main.h"

namespace pravel {

void TMainForm::RefreshDockedScreen()
{
    // The docked screen's editors show their values again, now through the new lookup names.
    RefreshPanelScreen(nullptr);
}

}  // namespace pravel
