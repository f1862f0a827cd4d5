#pragma once

// A Tarsel screen over the test data module and the Tarsel maps, loaded as the main window
// loads a file: adaptation, every editor, the dependent fields.

#include "params/DataInfo.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/Tarsel.h"

#include "tests/common/Fixtures.h"
#include "tests/screens/ScreenDriving.h"
#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace pravel::test {

// Image and names sizes of the family's panel types.
inline int ImageSize(int panelType)
{
    return panelType == 14 ? 742 : 500;
}
inline int NamesSize(int panelType)
{
    return panelType == 14 ? 1248 : 653;
}

class TarselScreenTest : public ScreenTestBase {
protected:
    explicit TarselScreenTest(int panelType = 2) : ScreenTestBase(ImageSize(panelType), NamesSize(panelType)), type(panelType)
    {
    }

    TDataModule& MapModule() override { return *maps.base; }

    TpanTarsel_2& Screen()
    {
        if (!screen) {
            screen = std::make_unique<TpanTarsel_2>();
            screen->SetPanelType(type);
            screen->SetTimeFormat(QStringLiteral("HH:mm"));
        }
        return *screen;
    }

    // What the main window does for each loaded file.
    void Load(const QString& version)
    {
        TpanTarsel_2& s = Screen();
        s.AdaptToVersion(version);
        s.LoadEditors();
        s.RefreshDependentFields();
    }

    // Shows the screen as an active window, for handlers that depend on focus and visibility.
    void Show()
    {
        ShowActive(Screen());
    }

    TarselMaps maps;
    ScriptedPrompter prompter;
    int type;
    std::unique_ptr<TpanTarsel_2> screen;
};

}  // namespace pravel::test
