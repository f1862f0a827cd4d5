#pragma once

// The older wireless screen (panel types 6 and 11) over the test data module and the older
// wireless map with its overlays, loaded as the main window loads a file: the ground of the
// tests of its pages.

#include "foundation/StartupValues.h"
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/WLess.h"

#include "tests/screens/ScreenDriving.h"

#include <QTabWidget>

#include <memory>

namespace pravel::test {

class WLess6Pages : public ScreenTestBase {
protected:
    static constexpr int kImageSize = 4096;
    static constexpr int kNamesSize = 9444;

    WLess6Pages() : ScreenTestBase(kImageSize, kNamesSize)
    {
        savedRestricted_ = RestrictedMode;
        RestrictedMode = false;
    }
    ~WLess6Pages() override
    {
        screen.reset();
        RestrictedMode = savedRestricted_;
        ResetParamCodePage();
    }
    TDataModule& MapModule() override { return map; }

    TpanWLess_6& Screen()
    {
        if (!screen) {
            screen = std::make_unique<TpanWLess_6>();
            screen->SetPanelType(type);
        }
        return *screen;
    }

    // A zero image of the type, English as its language; prepare changes it before the load.
    void Prepare(int panelType, const std::function<void()>& prepare = nullptr)
    {
        type = panelType;
        data1.ParData->SetBuffer(QByteArray(kImageSize, '\0'));
        QByteArray names(kNamesSize, '\0');
        for (int i = 6; i <= 8; ++i)
            names[i] = char(0xFF);
        data1.Names->SetBuffer(names);
        if (prepare)
            prepare();
        data1.ParData->SetModified(false);
        data1.Names->SetModified(false);
        if (screen)
            screen->SetPanelType(panelType);
    }

    // Loads the file as the main window does and shows the screen on the page.
    void Open(const QString& version, const char* page)
    {
        TpanWLess_6& s = Screen();
        map.MergeParamModule(&orig);
        s.AdaptToVersion(version);
        s.LoadEditors();
        s.RefreshDependentFields();
        ShowActive(s);
        s.Panes()->setCurrentWidget(Widget(page));
        QCoreApplication::processEvents();
    }

    QWidget* Widget(const char* name) { return Screen().Get<QWidget>(QLatin1String(name)); }
    TParEdit* Editor(const char* name) { return Screen().Get<TParEdit>(QLatin1String(name)); }
    TParamGrid* Grid(const char* name) { return Screen().Get<TParamGrid>(QLatin1String(name)); }
    QString LastMessage() const { return prompter.Messages().isEmpty() ? QString() : prompter.Messages().last().text; }

    TParamWLess map;
    TParamOrigWLess orig;
    TParamWLess207 w207;
    TParamWLess211 w211;
    TParamWLessKRV krv;
    int type = 6;
    std::unique_ptr<TpanWLess_6> screen;

private:
    bool savedRestricted_ = true;
};

}  // namespace pravel::test
