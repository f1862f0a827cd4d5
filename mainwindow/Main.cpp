#include "mainwindow/Main.h"

#include "customers/Data1.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Scaling.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

namespace pravel {

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(CompanyCaption + QLatin1Char(' ') + AppTitle);
    SetMainWindowService(this);

    // The precise clock counts nanoseconds.
    PerfTicksPerMs = 1.0e6;

    // The remembered screen font: the window's own, or the system font where that one is the
    // larger choice the screen can take.
    ScreenFontHeight = -QFontInfo(font()).pixelSize();
    const int systemHeight = GetScreenFontHeight();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const bool at96 = qFuzzyCompare(screen->logicalDotsPerInch(), 96.0);
        if (at96 && systemHeight != 0 && systemHeight != ScreenFontHeight && ScreenFontHeight != 0 &&
            qreal(systemHeight) / ScreenFontHeight < qreal(screen->geometry().height()) / 600.0)
            ScreenFontHeight = systemHeight;
    }

    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* exit = file->addAction(tr("E&xit"));
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    LngOther = tools->addAction(tr("&Other Language"));
    LngOther->setObjectName(QStringLiteral("LngOther"));
    LngOther->setCheckable(true);
    QAction* converter = tools->addAction(tr("&Hex Converter..."));
    connect(converter, &QAction::triggered, this, [] { ShowDynForm(QStringLiteral("frmConvert"), dfShow); });
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* about = help->addAction(tr("&About..."));
    connect(about, &QAction::triggered, this, [] { ShowDynForm(QStringLiteral("speAbout"), dfShow); });

    placeholder_ = new QLabel(tr("No customer file is open."), this);
    placeholder_->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder_);
    statusBar()->showMessage(QString());
    resize(1000, 700);
    // Disabled until the first activation has opened the customer tables.
    setEnabled(false);
}

TMainForm::~TMainForm()
{
    if (MainWindowService() == this)
        SetMainWindowService(nullptr);
    if (MainForm == this)
        MainForm = nullptr;
}

bool TMainForm::OtherLanguageChecked() const
{
    return LngOther && LngOther->isChecked();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!activated_) {
        activated_ = true;
        QTimer::singleShot(0, this, &TMainForm::FormActivate);
    }
}

void TMainForm::FormActivate()
{
    if (Data1) {
        Data1->TakeDownLogo();
        try {
            Data1->OpenCustomerTables();
        } catch (const db::DbError& e) {
            MsgBox(e.Message(), windowTitle(), MB_ICONERROR);
        }
    }
    setEnabled(true);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A long operation owns the window while the progress window is up.
    if (NotifyNotCancelled()) {
        event->ignore();
        return;
    }
    event->accept();
    // The recent files are kept and the database is closed (and packed where that pays) before
    // the program goes.
    if (Data1)
        Data1->SaveAndCloseDatabase();
    QCoreApplication::quit();
}

}  // namespace pravel
