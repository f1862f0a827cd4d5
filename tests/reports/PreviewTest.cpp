// The preview window, offscreen: it opens on page 1 while the pages are still being made,
// cannot close before the last one, zooms, pages with the up-down, the wheel and the keys,
// keeps its owner disabled while open, and prints from itself.

#include "tests/reports/PrintFixture.h"

#include "platform/print/PreviewControl.h"
#include "reports/Preview.h"

#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace pravel::test {
namespace {

class PreviewTest : public RowReportTest {
protected:
    void SetUp() override
    {
        printers.names = {QStringLiteral("office")};
        preview = PreviewForm();
        ASSERT_NE(preview, nullptr);
    }

    // Shows the report in the preview; steps run while it is open, then it is closed as the
    // Close button closes it, and ShowReport must return.
    void WithPreview(TQuickRep* report, const std::function<void(TfrmPreview&)>& steps)
    {
        bool returned = false;
        bool stepsRan = false;
        QTimer::singleShot(0, preview, [&] {
            stepsRan = true;
            steps(*preview);
            if (preview->isVisible()) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return preview->stdCloseBtn->isEnabled(); }, 30000));
                preview->stdCloseBtn->click();
            }
        });
        TfrmPreview::ShowReport(report, &owner);
        returned = true;
        EXPECT_TRUE(returned);
        EXPECT_TRUE(stepsRan);
        EXPECT_FALSE(preview->isVisible());
        EXPECT_TRUE(owner.isEnabled());
    }

    bool WaitFinished(TfrmPreview& p) { return QTest::qWaitFor([&] { return p.Print->isEnabled(); }, 30000); }

    void Wheel(TfrmPreview& p, int delta)
    {
        QWidget* target = p.QRPreview->viewport();
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    QScrollBar* Bar(TfrmPreview& p) { return p.QRPreview->verticalScrollBar(); }

    ScriptedPrompter prompter;
    ScriptedPrintDialog dialog;
    FakePrinters printers;
    TfrmPreview* preview = nullptr;
    QWidget owner;
};

// Without an icon theme (as here) the buttons show the program's own pictures, and every button
// of the tool bar names itself.
TEST_F(PreviewTest, TheToolBarButtonsShowTheProgramsPicturesAndNameThemselves)
{
    ASSERT_TRUE(QIcon::themeName().isEmpty() || !QIcon::hasThemeIcon("document-print"));
    const struct {
        QPushButton* button;
        const char* picture;
    } pictures[] = {{preview->Print, ":/icons/print.png"},
                    {preview->ZFit, ":/icons/zoom-fit-page.png"},
                    {preview->Button2, ":/icons/zoom-page-width.png"}};
    for (const auto& c : pictures) {
        const QImage shipped = QIcon(QLatin1String(c.picture)).pixmap(32).toImage();
        ASSERT_FALSE(shipped.isNull()) << c.picture;
        EXPECT_EQ(c.button->icon().pixmap(32).toImage(), shipped) << c.picture;
    }
    for (QWidget* w : preview->Panel1->findChildren<QWidget*>()) {
        if (qobject_cast<QPushButton*>(w) || qobject_cast<TUpDown*>(w))
            EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
    }
}

TEST_F(PreviewTest, OpensOnPageOneWhileGeneratingAndClosesOnlyAfterTheLastPage)
{
    rows = 4096;
    auto form = Build(FormText(6));
    owner.show();
    WithPreview(form->Report, [&](TfrmPreview& p) {
        EXPECT_TRUE(p.isVisible());
        EXPECT_FALSE(owner.isEnabled());
        ASSERT_NE(p.QRPreview->Store(), nullptr);
        EXPECT_GE(p.QRPreview->Store()->PageCount(), 1);
        EXPECT_EQ(p.QRPreview->PageNumber(), 1);
        EXPECT_EQ(p.Page->text(), QStringLiteral("1"));
        EXPECT_TRUE(form->Report->Generating());
        // Not before the last page: neither the close box nor Escape nor the button.
        EXPECT_FALSE(p.Print->isEnabled());
        EXPECT_FALSE(p.stdCloseBtn->isEnabled());
        p.close();
        QTest::keyClick(&p, Qt::Key_Escape);
        EXPECT_TRUE(p.isVisible());
        // The page keys do nothing yet.
        ASSERT_GT(Bar(p)->maximum(), 0);
        QTest::keyClick(p.Page, Qt::Key_PageDown);
        EXPECT_EQ(Bar(p)->value(), 0);

        ASSERT_TRUE(WaitFinished(p));
        EXPECT_FALSE(form->Report->Generating());
        const int count = p.QRPreview->Store()->PageCount();
        EXPECT_GE(count, 9);
        EXPECT_EQ(p.PageUpDn->Max(), count);
        EXPECT_TRUE(p.stdCloseBtn->isEnabled());
        EXPECT_EQ(p.ZoomUpDn->Position(), p.QRPreview->Zoom());
    });
    // The pages went with the window.
    EXPECT_EQ(form->Report->Pages(), nullptr);
}

TEST_F(PreviewTest, ZoomsByFitWidthAndStepsWithinTheirLimits)
{
    rows = 100;
    auto form = Build(FormText(2));
    WithPreview(form->Report, [&](TfrmPreview& p) {
        ASSERT_TRUE(WaitFinished(p));
        EXPECT_TRUE(p.FitFlag());
        p.ZFit->click();
        const int fit = p.QRPreview->Zoom();
        EXPECT_EQ(p.Zoom->text(), QString::number(fit));
        p.Button2->click();
        const int width = p.QRPreview->Zoom();
        EXPECT_GT(width, fit);
        EXPECT_EQ(p.Zoom->text(), QString::number(width));
        EXPECT_TRUE(p.FitFlag());

        p.ZoomUpDn->SetPosition(100);
        p.ZoomUpDn->Step(1);
        EXPECT_EQ(p.QRPreview->Zoom(), 110);
        EXPECT_FALSE(p.FitFlag());
        for (int i = 0; i < 20; ++i)
            p.ZoomUpDn->Step(-1);
        EXPECT_EQ(p.QRPreview->Zoom(), 10);
        for (int i = 0; i < 20; ++i)
            p.ZoomUpDn->Step(1);
        EXPECT_EQ(p.QRPreview->Zoom(), 150);
        EXPECT_EQ(p.Zoom->text(), QStringLiteral("150"));
        // An emptied box is refilled when entered.
        p.Zoom->clear();
        p.ZoomExit(p.Zoom);
        EXPECT_EQ(p.Zoom->text(), QStringLiteral("150"));

        // A window that is not maximised keeps a stepped zoom when resized, and keeps fitting
        // the width after page width.
        p.showNormal();
        p.resize(500, 400);
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.QRPreview->width() < 520; }, 30000));
        EXPECT_EQ(p.QRPreview->Zoom(), 150);
        p.Button2->click();
        const int narrow = p.QRPreview->Zoom();
        p.resize(760, 400);
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.QRPreview->Zoom() > narrow; }, 30000));
        EXPECT_EQ(p.Zoom->text(), QString::number(p.QRPreview->Zoom()));

        // A click on the pages gives the focus to the fit button, so that keys reach the tool bar.
        p.Page->setFocus();
        QTest::mouseClick(p.QRPreview->viewport(), Qt::LeftButton);
        EXPECT_EQ(p.focusWidget(), p.ZFit);
    });
}

TEST_F(PreviewTest, WheelAndKeysMoveThroughThePages)
{
    rows = 400;
    auto form = Build(FormText(1));
    WithPreview(form->Report, [&](TfrmPreview& p) {
        ASSERT_TRUE(WaitFinished(p));
        ASSERT_GE(p.PageUpDn->Max(), 3);
        p.PageUpDn->SetPosition(3);
        p.PageUpDnClick(p.PageUpDn);
        EXPECT_EQ(p.QRPreview->PageNumber(), 3);
        Bar(p)->setValue(0);
        ASSERT_GT(Bar(p)->maximum(), 0);
        // One notch away from the user at the top of page 3: the lower end of page 2.
        Wheel(p, 120);
        EXPECT_EQ(p.QRPreview->PageNumber(), 2);
        EXPECT_EQ(p.Page->text(), QStringLiteral("2"));
        EXPECT_EQ(Bar(p)->value(), Bar(p)->maximum());
        // A notch towards the user scrolls by zoom * 120 / 250 pixels, then to the next page.
        Bar(p)->setValue(0);
        const int zoom = p.QRPreview->Zoom();
        Wheel(p, -120);
        EXPECT_EQ(Bar(p)->value(), std::min(Bar(p)->maximum(), zoom * 120 / 250));
        Bar(p)->setValue(Bar(p)->maximum());
        Wheel(p, -120);
        EXPECT_EQ(p.QRPreview->PageNumber(), 3);
        EXPECT_EQ(Bar(p)->value(), 0);
        // At the bottom of the last page the wheel stays there.
        p.PageUpDn->SetPosition(p.PageUpDn->Max());
        p.PageUpDnClick(p.PageUpDn);
        Bar(p)->setValue(Bar(p)->maximum());
        Wheel(p, -120);
        EXPECT_EQ(p.QRPreview->PageNumber(), p.PageUpDn->Max());
        EXPECT_EQ(Bar(p)->value(), Bar(p)->maximum());

        // Page Down on the tool bar scrolls by the view's height less 60 pixels.
        Bar(p)->setValue(0);
        QTest::keyClick(p.Page, Qt::Key_PageDown);
        EXPECT_EQ(Bar(p)->value(), std::min(Bar(p)->maximum(), std::max(8, p.QRPreview->height() - 60)));
        QTest::keyClick(p.Page, Qt::Key_PageUp);
        EXPECT_EQ(Bar(p)->value(), 0);
        // Right moves the horizontal bar when the page is wider than the view.
        p.ZoomUpDn->SetPosition(150);
        p.ZoomUpDnClick(p.ZoomUpDn);
        QScrollBar* across = p.QRPreview->horizontalScrollBar();
        ASSERT_GT(across->maximum(), 0);
        QTest::keyClick(p.Zoom, Qt::Key_Right);
        EXPECT_GT(across->value(), 0);
        QTest::keyClick(p.Zoom, Qt::Key_Left);
        EXPECT_EQ(across->value(), 0);
    });
}

TEST_F(PreviewTest, PrintsFromThePreviewAndClosesWhenThePrintFails)
{
    rows = 150;
    auto form = Build(FormText(1));
    const QString pdf = folder.File(QStringLiteral("preview.pdf"));
    WithPreview(form->Report, [&](TfrmPreview& p) {
        ASSERT_TRUE(WaitFinished(p));
        dialog.Answer(PdfChoice(pdf));
        p.Print->click();
        EXPECT_TRUE(p.isVisible());
        EXPECT_EQ(PdfPageCount(pdf), p.QRPreview->Store()->PageCount());
    });
    // The pages printed are those in hand: no second generation.
    EXPECT_EQ(runs, 1);

    const QString blocker = folder.Write(QStringLiteral("blocker"), "x");
    WithPreview(form->Report, [&](TfrmPreview& p) {
        ASSERT_TRUE(WaitFinished(p));
        dialog.Answer(PdfChoice(blocker + QStringLiteral("/x.pdf")));
        prompter.AnswerMessage(mrOk);
        p.Print->click();
        EXPECT_FALSE(p.isVisible());
    });
    EXPECT_EQ(prompter.MessageTexts().size(), 1);
}

TEST_F(PreviewTest, AReportWithNothingToShowClosesAtOnce)
{
    rows = 0;
    auto form = Build(FormText(1, QString(), QStringLiteral("PrintIfEmpty=false")));
    bool afterPreview = false;
    form->Report->AfterPreview = [&] { afterPreview = true; };
    TfrmPreview::ShowReport(form->Report, &owner);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_TRUE(afterPreview);
}

}  // namespace
}  // namespace pravel::test
