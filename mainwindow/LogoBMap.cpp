/*
 * Builds the splash window completely in its constructor; showing and closing it is left to the
 * caller. One label holds either the picture or the title text, and the layout gives the window
 * that label's size before it is placed on the screen.
 */
#include "mainwindow/LogoBMap.h"

#include "foundation/Program.h"
#include "foundation/StartupValues.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace pravel {

TspeLogoBMap::TspeLogoBMap(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("speLogoBMap"));
    setWindowTitle(QStringLiteral("QZ Pravel"));
    // Closing leaves the object alive, so its owner must delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    // The name filter ignores case, so the name as found on disk is used for loading.
    const QStringList found = QDir(ProgramFolder()).entryList({QStringLiteral("LogoImg.jpg")}, QDir::Files);
    QPixmap picture;
    if (!found.isEmpty())
        picture.load(ProgramFile(found.first()));
    if (!picture.isNull()) {
        image->setPixmap(picture);
    } else {
        image->setText(AppTitle);
        image->setAlignment(Qt::AlignCenter);
        image->setMinimumSize(360, 160);
        QFont f = image->font();
        f.setPointSize(f.pointSize() * 2);
        image->setFont(f);
    }
    layout->addWidget(image);
    // The window must have its final size here, because the centring below uses its rectangle.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // A picture of the site's own stands 20 pixels from the left of the screen.
    if (!picture.isNull())
        move(20, y());
}

}  // namespace pravel
