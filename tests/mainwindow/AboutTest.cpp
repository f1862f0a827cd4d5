/*
 * Checks the about box, showing a form through the registry, the filter for addresses to open, and
 * the logo window. Where a form is built, the test first creates a temporary program folder and
 * writes the settings or picture the case needs, because the form takes them up while it is being
 * constructed. Texts, click targets, size and position are then read back from the form. The
 * address checks need neither folder nor window.
 */
#include "mainwindow/About.h"
#include "mainwindow/LogoBMap.h"

#include "foundation/DynForm.h"
#include "mainwindow/MainWindowForms.h"
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include "tests/common/Fixtures.h"

#include <QDialog>
#include <QImage>
#include <QLabel>

using namespace pravel;

namespace {

TEST(About, WithoutAnAboutSectionEveryLabelShowsItsDefault)
{
    test::TempProgramFolder folder;
    TspeAbout about;
    EXPECT_EQ(about.windowTitle(), "About Pravel");
    EXPECT_EQ(about.Caption1->text(), "Pravel");
    EXPECT_EQ(about.Ver->text(), "Version 0.1.0.0");
    EXPECT_EQ(about.SalesName->text(), " - International Sales");
    EXPECT_EQ(about.SupportName->text(), " - Technical Support");
    EXPECT_EQ(about.Telephone1Type->text(), " - Head Office and Manufacturing");
    EXPECT_FALSE(about.Web->text().isEmpty());
    EXPECT_FALSE(about.CopyrightLabel->text().isEmpty());
}

TEST(About, TheSiteSettingsNameTheMaker)
{
    test::TempProgramFolder folder;
    folder.Write("PravelCS.ini", "[About]\nCaption1=Alarm Tool\nWebURL=https://alarms.example\n"
                                 "Mail1=shop@alarms.example\nMail2=help@alarms.example\nContact1Tel1=+44 1 2345\n");
    TspeAbout about;
    EXPECT_EQ(about.windowTitle(), "About Alarm Tool");
    EXPECT_EQ(about.Telephone1->text(), "+44 1 2345");
    // The ini values are bare mail addresses; the mailto: prefix is added by ClickTarget. A
    // telephone number is shown but leads nowhere, so its target is the empty string.
    EXPECT_EQ(TspeAbout::ClickTarget(about.Web), "https://alarms.example");
    EXPECT_EQ(TspeAbout::ClickTarget(about.Sales), "mailto:shop@alarms.example");
    EXPECT_EQ(TspeAbout::ClickTarget(about.Support), "mailto:help@alarms.example");
    EXPECT_EQ(TspeAbout::ClickTarget(about.Telephone1), "");
}

TEST(About, IsShownThroughTheRegistryAndFreedAfterwards)
{
    test::TempProgramFolder folder;
    test::ScriptedPrompter prompter;
    RegisterMainWindowForms();
    QString caption;
    // The answer is queued before ShowDynForm, which runs the dialog to its end. The caption is
    // copied out inside the callback because the form no longer exists when the call returns.
    prompter.AnswerDialog([&](QDialog& d) {
        caption = d.windowTitle();
        return int(mrOk);
    });
    EXPECT_EQ(ShowDynForm("speAbout", dfShow), 1);
    EXPECT_EQ(caption, "About Pravel");
    EXPECT_EQ(DynFormInstance("speAbout"), nullptr);
    ResetDynForms();
}

TEST(Shell, OnlyWebAndMailAddressesAreOpened)
{
    EXPECT_TRUE(IsAllowedUrl("https://www.pravel.example"));
    EXPECT_TRUE(IsAllowedUrl("www.pravel.example"));  // taken as a web address
    EXPECT_TRUE(IsAllowedUrl("mailto:support@pravel.example"));
    EXPECT_FALSE(IsAllowedUrl("file:///etc/passwd"));
    EXPECT_FALSE(IsAllowedUrl("/usr/bin/xterm"));
    EXPECT_FALSE(IsAllowedUrl("javascript:alert(1)"));
    EXPECT_FALSE(OpenUrl("file:///etc/passwd"));
}

TEST(Logo, APictureBesideTheProgramTakesThePlaceOfTheBuiltInOneAtTheLeft)
{
    test::TempProgramFolder folder;
    {
        // This block destroys the first logo window before the picture is written, so the second
        // one is built with the file already in place.
        TspeLogoBMap logo;
        EXPECT_EQ(logo.windowTitle().toStdString(), "QZ Pravel");
        EXPECT_NE(logo.x(), 20) << "the built-in picture is centred";
    }
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    // The name ends in .jpg but the bytes are PNG, so the expected size of 120 by 80 is reached
    // only if the picture is recognised by its content.
    ASSERT_TRUE(picture.save(folder.File("LogoImg.jpg"), "PNG"));
    TspeLogoBMap logo;
    EXPECT_EQ(logo.size(), QSize(120, 80));
    EXPECT_EQ(logo.x(), 20);
}

}  // namespace
