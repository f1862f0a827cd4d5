#pragma once

// Driving a panel screen as the installer does, and taking down what it shows: shared by the
// tests of every screen.

#include "params/DataInfo.h"
#include "params/FieldChecks.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/PanelScreen.h"

#include "tests/common/Fixtures.h"
#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTest>

#include <array>
#include <functional>

namespace pravel::test {

// What the installer sees, and what the screen's own parameters hold.
inline QStringList ScreenState(PanelScreen& s)
{
    QStringList out;
    for (int i = 0; i < s.Panes()->count(); ++i)
        out.append(QStringLiteral("tab %1 %2").arg(i).arg(s.Panes()->isTabVisible(i)));
    for (QObject* o : s.ScreenComponents()) {
        QString line = o->objectName();
        if (auto* w = qobject_cast<QWidget*>(o))
            line += QStringLiteral(" hidden=%1 enabled=%2").arg(w->isHidden()).arg(w->isEnabled());
        if (auto* p = qobject_cast<TParameter*>(o))
            line += QLatin1Char(' ') + ParameterDefinition(p);
        if (auto* e = qobject_cast<TParEdit*>(o)) {
            line += QStringLiteral(" text=%1 index=%2 param=%3")
                        .arg(e->text())
                        .arg(e->ParamIndex())
                        .arg(e->Parameter() ? e->Parameter()->objectName() : QString());
        }
        if (auto* l = qobject_cast<QLabel*>(o))
            line += QStringLiteral(" text=%1").arg(l->text());
        if (auto* g = qobject_cast<TParamGrid*>(o)) {
            line += QStringLiteral(" %1x%2 ro=%3 rows=%4")
                        .arg(g->ColCount())
                        .arg(g->RowCount())
                        .arg(g->ReadOnlyCol().Text(), g->FixedColText().Text());
            if (!g->isHidden()) {
                for (int r = 0; r < g->RowCount(); ++r) {
                    for (int c = 0; c < g->ColCount(); ++c)
                        line += QStringLiteral("|%1%2").arg(g->GetEditText(c, r), g->CellEnabled(c, r) ? "" : "#");
                }
            }
        }
        out.append(line);
    }
    return out;
}

// Every read-only list on the screen counts for its grid: the grid takes a column read-only only
// from a list of one line per data column, and ignores any other.
inline void ExpectReadOnlyListsFitTheirGrids(const PanelScreen& s)
{
    for (QObject* o : s.ScreenComponents()) {
        const auto* g = qobject_cast<const TParamGrid*>(o);
        if (!g || g->ReadOnlyCol().IsEmpty())
            continue;
        EXPECT_EQ(g->ReadOnlyCol().Count(), g->ColCount() - 1)
            << g->objectName().toStdString() << ": " << g->ReadOnlyCol().CommaText().toStdString();
    }
}

// An image of random bytes.
inline QByteArray RandomImage(int size, quint32 seed)
{
    QByteArray image(size, '\0');
    QRandomGenerator random(seed);
    for (char& b : image)
        b = char(random.bounded(256));
    return image;
}

// Shows a screen as an active window, for handlers that depend on focus and visibility.
inline void ShowActive(QWidget& s)
{
    s.resize(1100, 760);
    s.show();
    QApplication::setActiveWindow(&s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    QCoreApplication::processEvents();
}

// The grid's editor on a cell, as the keyboard puts it there.
inline TParEdit* Cell(TParamGrid* g, int col, int row)
{
    QApplication::setActiveWindow(g->window());
    g->setFocus();
    QCoreApplication::processEvents();
    g->SetRow(row);
    g->SetCol(col);
    EXPECT_EQ(g->Col(), col);
    EXPECT_EQ(g->Row(), row);
    return g->PEditor();
}

// Picks a line of a lookup editor's list and validates the entry.
inline void Choose(TParEdit* e, const QString& name)
{
    e->ViewCombo();
    QListWidget* list = e->ComboList();
    ASSERT_NE(list, nullptr);
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    list->setCurrentItem(found[0]);
    e->ComboClick();
    // The list was a window of its own: the screen becomes the active window again.
    QApplication::setActiveWindow(e->window());
    QCoreApplication::processEvents();
    EXPECT_FALSE(e->ErrorCheck());
}

// Types an entry into an editor and validates it; true when it was refused.
inline bool Enter(TParEdit* e, const QString& text)
{
    QApplication::setActiveWindow(e->window());
    if (!e->Grid())
        e->setFocus();
    QCoreApplication::processEvents();
    e->selectAll();
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
    return e->ErrorCheck();
}

// A new file holds the same code in every code editor: the installer walks through them and a
// command that checks the focused editor goes ahead, without a word; the same code typed into
// one is still refused, and nothing reaches the image.
inline void ExpectEqualCodesNobodyTypedToLetThrough(PanelScreen& s, ScriptedPrompter& prompter, const TDataInfo& image)
{
    const auto code = [&s](const char* name) { return s.Get<TParEdit>(QLatin1String(name)); };
    const qsizetype shown = prompter.Messages().size();
    for (const char* name : {"Code1", "Code2", "Code3", "Code4", "Code5", "Code6", "Code2"}) {
        code(name)->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(code(name)->hasFocus()) << name;
    }
    EXPECT_FALSE(ParEditErrorFocus()) << "File, Open goes ahead";
    EXPECT_EQ(prompter.Messages().size(), shown) << prompter.MessageTexts().join('\n').toStdString();

    prompter.AnswerMessage(1);
    EXPECT_TRUE(Enter(code("Code3"), QStringLiteral("0000")));
    EXPECT_EQ(prompter.MessageTexts().last(), "'0000' already exists. Enter a different code.");
    EXPECT_FALSE(image.Modified());
}

// What a screen test needs of the program around the screen: the data module with its image and
// names, the message boxes, the editors' shared messages (left as the program starts), and the
// parameters of the screen's map.
class ScreenTestBase : public ::testing::Test {
protected:
    ScreenTestBase(int imageSize, int namesSize) : data1(imageSize, namesSize) { EditMessages = savedMessages(); }
    ~ScreenTestBase() override { EditMessages = savedMessages(); }

    virtual TDataModule& MapModule() = 0;

    TParameter* Param(const char* name) { return MapModule().Param(QLatin1String(name)); }
    uchar Byte(int address) { return data1.ParData->Bytes()[address]; }
    void SetByte(int address, int value) { data1.ParData->Bytes()[address] = uchar(value); }
    QString Read(const char* name, int index = 1)
    {
        QString text;
        Param(name)->UpdValues(text, index, 'R');
        return text;
    }
    void Write(const char* name, int index, const QString& text)
    {
        QString t = text;
        ASSERT_EQ(Param(name)->UpdValues(t, index, 'W'), UpdResult::Ok) << name;
    }

    // Loading leaves the image and the names as they were, and the file unmodified.
    void ExpectLoadWritesNothing(const std::function<void()>& load)
    {
        const QByteArray image = data1.ParData->Buffer();
        const QByteArray names = data1.Names->Buffer();
        load();
        EXPECT_EQ(data1.ParData->Buffer(), image);
        EXPECT_EQ(data1.Names->Buffer(), names);
        EXPECT_FALSE(data1.ParData->Modified());
        EXPECT_FALSE(data1.Names->Modified());
    }

    TestData1 data1;
    ScriptedPrompter prompter;

private:
    static const std::array<QString, 7>& savedMessages()
    {
        static const std::array<QString, 7> messages = EditMessages;
        return messages;
    }
};

// Two takes of a screen's state, line by line.
inline void ExpectSameState(const QStringList& seen, const QStringList& expected)
{
    ASSERT_EQ(seen.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(seen[i], expected[i]);
}

}  // namespace pravel::test
