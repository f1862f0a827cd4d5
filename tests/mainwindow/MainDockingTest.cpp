// The programming screen of the open file's panel type in the main window, driven in its order.

#include "MainFixture.h"

#include <QLabel>
#include <QScrollArea>

using namespace pravel;
using namespace pravel::test;

namespace {

bool Inside(QWidget* widget, QWidget* container)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == container)
            return true;
    }
    return false;
}

TEST_F(MainWindowTest, ATypeChangeFreesTheOldScreenAfterTakingItsPagesBackAndDocksTheNewOneInOrder)
{
    StartData();
    RegisterScreens();
    TMainForm& w = ActiveWindow(1);
    const int tarsel = AddFile("Shop", 2, "S2.13");
    const int tarsel2 = AddFile("Office", 2, "S2.20");
    const int quimbo = AddFile("Barn", 1, "S125");

    OpenThroughMenu(tarsel);
    EXPECT_EQ(screenLog, QStringList({"panTarsel_2 created", "panTarsel_2 HideByAccessLevel 1",
                                      "panTarsel_2 AdaptToVersion S2.13", "panTarsel_2 SetText",
                                      "panTarsel_2 RefreshDependentFields"}));
    auto* screen = dynamic_cast<PanelScreenApi*>(DynFormInstance("panTarsel_2"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(w.DockedPanes(), screen->Panes());
    EXPECT_TRUE(Inside(screen->Panes(), w.Page));
    EXPECT_TRUE(Inside(w.DBItems, screen->GenScrollBox()));
    EXPECT_EQ(w.APassCode->text(), "1234");
    EXPECT_EQ(w.LastDockedType(), 2);
    // The link takes its texts from the message list of the screen that is there.
    EXPECT_EQ(w.ScreenMessage("panTarsel_2", 5), "panTarsel_2: Fenster zu.");
    EXPECT_EQ(w.ScreenMessage("panTarsel_2", 4), "");

    // Another file of the same panel type keeps the screen and loads it again.
    screenLog.clear();
    OpenThroughMenu(tarsel2);
    EXPECT_EQ(screenLog, QStringList({"panTarsel_2 AdaptToVersion S2.20", "panTarsel_2 SetText",
                                      "panTarsel_2 RefreshDependentFields"}));

    // Another family: the old screen goes with its pages and without the header.
    screenLog.clear();
    OpenThroughMenu(quimbo);
    EXPECT_EQ(screenLog, QStringList({"panTarsel_2 freed", "panQuimbo created", "panQuimbo HideByAccessLevel 1",
                                      "panQuimbo AdaptToVersion S125", "panQuimbo SetText"}));
    EXPECT_EQ(DynFormInstance("panTarsel_2"), nullptr);
    EXPECT_EQ(w.ScreenMessage("panTarsel_2", 5), "");
    EXPECT_EQ(w.APassCode->text(), "98765");

    // No file: the pages are hidden, the screen stays; the next file gets a new screen.
    screenLog.clear();
    data->CurCustId = 0;
    w.PaneV18Change(nullptr);
    EXPECT_TRUE(screenLog.isEmpty());
    EXPECT_TRUE(w.DockedPanes()->isHidden());
    EXPECT_EQ(w.LastDockedType(), 0);
    EXPECT_EQ(w.windowTitle(), "QZ Pravel Test - Smith");
    OpenThroughMenu(quimbo);
    EXPECT_EQ(screenLog, QStringList({"panQuimbo freed", "panQuimbo created", "panQuimbo HideByAccessLevel 1",
                                      "panQuimbo AdaptToVersion S125", "panQuimbo SetText"}));
}

TEST_F(MainWindowTest, BelowTheLevelsThatSeeItTheAccessCodeShowsAsStars)
{
    StartData();
    RegisterScreens();
    const int tarsel = AddFile("Shop", 2, "S2.13");
    for (const auto& [accessLevel, shown] : {std::pair{1, "1234"}, {2, "****"}, {3, "1234"}, {4, "****"}}) {
        ActiveWindow(accessLevel);
        OpenThroughMenu(tarsel);
        EXPECT_EQ(main->APassCode->text(), shown) << accessLevel;
        main.reset();
    }
}

TEST_F(MainWindowTest, AFileWithoutAScreenShowsItsHeaderAndANote)
{
    StartData();
    RegisterScreens();
    TMainForm& w = ActiveWindow();
    const int dravon = AddFile("Depot", 3, "AE10");
    const int none = AddFile("Odd", 13, "");

    OpenThroughMenu(dravon);
    EXPECT_TRUE(screenLog.isEmpty());
    EXPECT_EQ(w.DockedPanes(), nullptr);
    EXPECT_FALSE(w.DBItems->isHidden());
    EXPECT_TRUE(Inside(w.DBItems, w.Page));
    EXPECT_EQ(w.CurCPName->text(), "Depot");
    EXPECT_EQ(w.StatusBar1->PanelText(0), "The programming screen of this control panel is not available yet.");

    OpenThroughMenu(none);
    EXPECT_FALSE(w.DBItems->isHidden());
    EXPECT_EQ(w.CurCPName->text(), "Odd");
    EXPECT_EQ(w.NameLbl->text(), "Name");
}

}  // namespace
