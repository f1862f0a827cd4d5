/*
 * Fills the About box with the program's version and the maker's details. The constructor loads
 * the form, fetches its labels and then has them filled, each text coming from the "About" section
 * of the settings file or, failing that, from a built-in table. A click on a label goes through
 * WebClick, which derives the address from the label's name and current text, so what opens
 * follows the settings too.
 */
#include "mainwindow/About.h"

#include "foundation/FormLoader.h"
#include "foundation/Program.h"
#include "foundation/StartupValues.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"
#include "platform/Version.h"

#include <QLabel>

namespace pravel {

namespace {

// The maker's details shown when the site-wide settings do not name others.
struct AboutDefault {
    const char* key;
    const char* value;
};
// This table also limits what can be read: a key missing here gives an empty text even when the
// settings file has a value for it.
constexpr AboutDefault kDefaults[] = {
    {"Caption1", "Pravel"},
    {"WebURL", "https://www.pravel.example"},
    {"Mail1", "sales@pravel.example"},
    {"Mail1Type", " - International Sales"},
    {"Mail2", "support@pravel.example"},
    {"Mail2Type", " - Technical Support"},
    {"Contact1Type", " - Head Office and Manufacturing"},
    {"Contact1Tel1", "+1 555 0100"},
    {"Copyright", "Copyright (C) 2026 Pravel Developers. All rights reserved."},
};

QString aboutValue(const IniFile& ini, const char* key)
{
    for (const AboutDefault& d : kDefaults) {
        if (qstrcmp(d.key, key) == 0)
            return ini.ReadString(QStringLiteral("About"), QLatin1String(key), QLatin1String(d.value));
    }
    return QString();
}

}  // namespace

// The click handler has to be in the table before the form is loaded, and the labels have to be
// fetched before FormCreate writes to them.
TspeAbout::TspeAbout(QWidget* parent) : QDialog(parent)
{
    HandlerTable handlers;
    handlers.Add(QStringLiteral("WebClick"), this, &TspeAbout::WebClick);
    const LoadedForm form = FormLoader::Load(this, QStringLiteral(":/forms/speAbout.form"), handlers);
    Caption1 = form.Get<QLabel>(QStringLiteral("Caption1"));
    Ver = form.Get<QLabel>(QStringLiteral("Ver"));
    Web = form.Get<QLabel>(QStringLiteral("Web"));
    Sales = form.Get<QLabel>(QStringLiteral("Sales"));
    SalesName = form.Get<QLabel>(QStringLiteral("SalesName"));
    Support = form.Get<QLabel>(QStringLiteral("Support"));
    SupportName = form.Get<QLabel>(QStringLiteral("SupportName"));
    Telephone1Type = form.Get<QLabel>(QStringLiteral("Telephone1Type"));
    Telephone1 = form.Get<QLabel>(QStringLiteral("Telephone1"));
    CopyrightLabel = form.Get<QLabel>(QStringLiteral("CopyrightLabel"));
    FormCreate();
}

void TspeAbout::FormCreate()
{
    QString version = ProductVersion().left(7);
    if (USEdition)
        version += QLatin1String("US");
    Ver->setText(QStringLiteral("Version ") + version);

    const IniFile ini(ProgramFile(QStringLiteral("PravelCS.ini")));
    const QString title = aboutValue(ini, "Caption1");
    setWindowTitle(QStringLiteral("About ") + title);
    Caption1->setText(title);
    // The title is enlarged relative to the font the form gave it, so 10 points become 16.
    QFont big = Caption1->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    Caption1->setFont(big);
    Web->setText(aboutValue(ini, "WebURL"));
    Sales->setText(aboutValue(ini, "Mail1"));
    SalesName->setText(aboutValue(ini, "Mail1Type"));
    Support->setText(aboutValue(ini, "Mail2"));
    SupportName->setText(aboutValue(ini, "Mail2Type"));
    Telephone1Type->setText(aboutValue(ini, "Contact1Type"));
    Telephone1->setText(aboutValue(ini, "Contact1Tel1"));
    CopyrightLabel->setText(aboutValue(ini, "Copyright"));
}

// Goes by the label's object name in the form. A label with any name other than the two tested
// here is treated as a mail address, so a new clickable label of another kind needs its own case.
QString TspeAbout::ClickTarget(const QLabel* label)
{
    if (label->objectName() == QLatin1String("Web"))
        return label->text();
    // A telephone number is no mail address: a click on it opens nothing.
    if (label->objectName() == QLatin1String("Telephone1"))
        return QString();
    return QStringLiteral("mailto:") + label->text();
}

// Senders that are not labels are ignored, and an empty target opens nothing.
void TspeAbout::WebClick(QObject* sender)
{
    if (const auto* label = qobject_cast<QLabel*>(sender)) {
        const QString target = ClickTarget(label);
        if (!target.isEmpty())
            OpenUrl(target);
    }
}

}  // namespace pravel
