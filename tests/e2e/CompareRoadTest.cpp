// The installer's comparison road: Tools, Compare on the open file, another file chosen, Preview.
// The preview opens over the modal Compare dialog and takes the keyboard and the mouse there as
// it does over the main window: it pages, zooms and closes with Esc, and the dialog takes input
// again afterwards.

#include "tests/e2e/SessionFixture.h"

#include "platform/print/PreviewControl.h"
#include "reports/Compare.h"
#include "reports/Preview.h"
#include "tests/common/PdfPrinting.h"
#include "tests/common/Shots.h"

#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace pravel {
namespace {

using namespace test;

class CompareRoad : public SessionTest {
protected:
    // A click as the window system brings it: to the widget's window, where a modal window
    // elsewhere can keep it from the widget.
    static void Click(QWidget* widget)
    {
        QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(widget->window(), widget->rect().center()));
    }

    PdfPrinting printing;
};

TEST_F(CompareRoad, ThePreviewOverTheCompareDialogPagesZoomsAndClosesWithEscape)
{
    StartProgramWith("[Configuration]\nTCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=1\n");
    OpenFile(Pattern(3));
    AddFile(QStringLiteral("Other Shop"), Pattern(4));

    TfrmPreview* preview = PreviewForm();
    ASSERT_NE(preview, nullptr);
    // Should the windows take no input, the test ends them itself and fails.
    bool forced = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        forced = true;
        if (preview->isVisible())
            preview->close();
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });

    bool previewed = false;
    bool dialogTookInput = false;
    // Runs inside the preview once its last page is made.
    const auto inPreview = [&] {
        previewed = true;
        QWindow* window = preview->windowHandle();
        ASSERT_NE(window, nullptr);
        ASSERT_GE(preview->PageUpDn->Max(), 2) << "every byte listed takes pages";
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == preview; }, 30000));
        ShootWindow(*preview, QStringLiteral("ComparePreview"));

        // Page 2 by the page arrows, and back.
        Click(preview->PageUpDn->UpButton());
        EXPECT_EQ(preview->QRPreview->PageNumber(), 2);
        EXPECT_EQ(preview->Page->text(), QStringLiteral("2"));
        Click(preview->PageUpDn->DownButton());
        EXPECT_EQ(preview->QRPreview->PageNumber(), 1);

        // Page Down on the tool bar scrolls the page.
        QScrollBar* bar = preview->QRPreview->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(0);
        QTest::keyClick(window, Qt::Key_PageDown);
        EXPECT_GT(bar->value(), 0);

        // The zoom arrows step by 10 from what the window shows; fit page shows the whole page.
        preview->ZoomUpDn->SetPosition(100);
        Click(preview->ZoomUpDn->UpButton());
        EXPECT_EQ(preview->QRPreview->Zoom(), 110);
        EXPECT_EQ(preview->Zoom->text(), QStringLiteral("110"));
        Click(preview->ZFit);
        EXPECT_TRUE(preview->FitFlag());
        EXPECT_EQ(preview->Zoom->text(), QString::number(preview->QRPreview->Zoom()));

        QTest::keyClick(window, Qt::Key_Escape);
    };
    // Runs inside the modal Compare dialog.
    const auto inDialog = [&](TfrmCompare& d) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &d; }, 30000));
        for (int row = 0; row < d.ColLView->RowCount(); ++row) {
            if (d.ColLView->Caption(row) == QLatin1String("Other Shop"))
                d.ColLView->FocusRow(row);
        }
        d.View->SetItemIndex(1);
        // The preview's steps start once its pages are made; the click returns when it closed.
        QTimer ready;
        QObject::connect(&ready, &QTimer::timeout, [&] {
            if (preview->isVisible() && preview->Print->isEnabled()) {
                ready.stop();
                inPreview();
            }
        });
        ready.start(10);
        Click(d.Preview);
        ready.stop();
        EXPECT_TRUE(previewed);
        EXPECT_FALSE(preview->isVisible());
        EXPECT_TRUE(d.isEnabled()) << "the dialog behind the preview is enabled again";
        EXPECT_NE(DynFormInstance(QStringLiteral("repComp")), nullptr) << "kept while the dialog is open";

        // The dialog takes the keyboard again: Esc closes it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &d; }, 30000));
        dialogTookInput = true;
        QTest::keyClick(d.windowHandle(), Qt::Key_Escape);
    };
    prompter.AnswerDialog([&](QDialog& d) {
        auto* compare = dynamic_cast<TfrmCompare*>(&d);
        EXPECT_NE(compare, nullptr);
        if (compare)
            QTimer::singleShot(0, compare, [&, compare] { inDialog(*compare); });
        watchdog.start(60000);
        return d.exec();
    });
    ASSERT_TRUE(Trigger("Compare"));
    watchdog.stop();
    EXPECT_FALSE(forced) << "the windows did not take the input";
    EXPECT_TRUE(dialogTookInput);
    EXPECT_EQ(DynFormInstance(QStringLiteral("frmCompare")), nullptr);
    EXPECT_EQ(DynFormInstance(QStringLiteral("repComp")), nullptr) << "freed when the dialog closed";
    EXPECT_TRUE(main_->isEnabled());
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

}  // namespace
}  // namespace pravel
