/*
 * Reads and writes the texts of window components as plain strings and remembers, for each
 * translated text, what stood there before. A TextTarget, an object with one of its properties, is
 * the common address: CollectableTexts lists the targets a component offers, and WriteTarget finds
 * a target again from class name and kind, so their class tables have to agree.
 * WriteTranslatedText puts a text on its target and keeps the former and the shown text as dynamic
 * properties on the object itself. UntranslatedText uses that record to give the original text
 * while a translation is on show. Lists travel as one string with a line for each entry.
 */
#include "translation/FormTexts.h"

#include "foundation/ColListView.h"
#include "foundation/StandardComponents.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "translation/TextTree.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QVariant>

namespace pravel {

namespace {

// A menu has no caption of its own to change here: its title, hint and visibility belong to the
// action that opens it. Anything that is neither menu nor action gives null, which the callers
// take as "no such text".
QAction* actionOf(QObject* o)
{
    if (auto* menu = qobject_cast<QMenu*>(o))
        return menu->menuAction();
    return qobject_cast<QAction*>(o);
}

// Finds the tab widget that holds a page. The page's direct parent is the stack inside the tab
// widget, so the search climbs. It ends at the nearest tab widget: if the object is only somewhere
// inside one of its pages, indexOf gives -1 and the result is null.
QTabWidget* tabsOf(QWidget* page, int* index)
{
    for (QWidget* w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            *index = tabs->indexOf(page);
            return *index >= 0 ? tabs : nullptr;
        }
    }
    return nullptr;
}

QString joined(const StringList& list)
{
    return list.Lines().join(QLatin1Char('\n'));
}

StringList splitList(const QString& text)
{
    // Splitting an empty text would give one empty line, so the empty text is turned into an empty
    // list here. "A\nB" gives two lines, as joined() wrote them.
    return text.isEmpty() ? StringList() : StringList(text.split(QLatin1Char('\n')));
}

// Gives both texts of an action as "tooltip|status text", or just one when they are equal.
// "Save|Saves the file" stands for two different texts, "Save" for the same text in both places.
QString actionHint(const QAction* a)
{
    // The loader always gives a hinted item a status-bar text; the tooltip alone falls back to
    // the caption.
    if (a->statusTip().isEmpty())
        return QString();
    return a->toolTip() == a->statusTip() ? a->toolTip() : a->toolTip() + QLatin1Char('|') + a->statusTip();
}

void setActionHint(QAction* a, const QString& hint)
{
    // Only the first bar divides, so a further bar stays in the status text. Without a bar both
    // places get the whole text, which actionHint reads back as that one text.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    a->setToolTip(bar < 0 ? hint : hint.left(bar));
    a->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// A line outside the list counts as not bracketed, so SetReportLines can ask about the entry after
// the last one.
bool startsWithParen(const StringList& list, int line)
{
    return line >= 0 && line < list.Count() && list[line].startsWith(QLatin1Char('('));
}

// Names of the two records a translated property keeps on its object.
QByteArray recordName(const char* what, TextProperty property)
{
    // The number of the property is part of the name because one object can hold several
    // translated texts: an action has both a caption and a hint, and their records must not
    // overwrite each other.
    return QByteArray("_pravel") + what + QByteArray::number(int(property));
}

// What a control's Visible says, not whether it is on screen: a control on a window that is not
// shown yet, or on a hidden page, is still visible.
bool declaredVisible(QObject* o)
{
    // Qt marks a widget as hidden until it is first shown, so isHidden alone would leave out each
    // control of a window not opened yet. Only together with the explicit show/hide mark does it
    // mean that the control was hidden on purpose. A menu is a popup and normally closed, so its
    // action is asked instead.
    if (const auto* w = qobject_cast<QWidget*>(o); w && !qobject_cast<QMenu*>(o))
        return !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
    if (const QAction* a = actionOf(o))
        return a->isVisible();
    return true;
}

}  // namespace

bool IsListProperty(TextProperty property)
{
    switch (property) {
    case TextProperty::ComboItems:
    case TextProperty::RadioItems:
    case TextProperty::LookUpList:
    case TextProperty::FixedColText:
    case TextProperty::ColumnCaptions:
    case TextProperty::ReportLines:
        return true;
    default:
        return false;
    }
}

// Gives the text as it stands on the object now. No object, or one whose class does not have the
// property, gives an empty text, so a caller can't tell that from a text that is really empty.
QString ReadLiveText(const TextTarget& t)
{
    QObject* o = t.object;
    if (!o)
        return QString();
    switch (t.property) {
    case TextProperty::WindowTitle:
        if (auto* w = qobject_cast<QWidget*>(o))
            return w->windowTitle();
        break;
    case TextProperty::ActionText:
        if (QAction* a = actionOf(o))
            return a->text();
        break;
    case TextProperty::ActionHint:
        if (QAction* a = actionOf(o))
            return actionHint(a);
        break;
    case TextProperty::WidgetText:
        if (auto* label = qobject_cast<QLabel*>(o))
            return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(o))
            return button->text();
        break;
    case TextProperty::ToolTip:
        if (auto* w = qobject_cast<QWidget*>(o))
            return w->toolTip();
        break;
    case TextProperty::GroupTitle:
        if (auto* g = qobject_cast<QGroupBox*>(o))
            return g->title();
        break;
    case TextProperty::TabText: {
        int index = -1;
        if (QTabWidget* tabs = tabsOf(qobject_cast<QWidget*>(o), &index))
            return tabs->tabText(index);
        break;
    }
    case TextProperty::ComboItems:
        if (auto* combo = qobject_cast<QComboBox*>(o)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items.append(combo->itemText(i));
            return items.join(QLatin1Char('\n'));
        }
        break;
    case TextProperty::RadioItems:
        if (auto* radio = dynamic_cast<RadioGroup*>(o))
            return radio->Items().join(QLatin1Char('\n'));
        break;
    case TextProperty::ReportCaption:
        // Read by property name, so no report class has to be known here. An object without that
        // property gives an empty text.
        return o->property("Caption").toString();
    case TextProperty::ReportSysText:
        return o->property("Text").toString();
    case TextProperty::LookUpList:
        if (auto* p = qobject_cast<TParameter*>(o))
            return joined(p->LookUpList());
        break;
    case TextProperty::ParamName:
        if (auto* p = qobject_cast<TParameter*>(o))
            return p->ParamName();
        break;
    case TextProperty::FixedColText:
        if (auto* grid = qobject_cast<TParamGrid*>(o))
            return joined(grid->FixedColText());
        break;
    case TextProperty::ColumnCaptions:
        if (auto* list = qobject_cast<TColListView*>(o))
            return joined(list->ColumnCaptions());
        break;
    case TextProperty::ReportLines:
        if (auto* p = qobject_cast<TParameter*>(o))
            return ReportLinesOf(*p);
        break;
    }
    return QString();
}

// The counterpart of ReadLiveText, with the same cases. A property the object does not have is
// passed over silently, which is why WriteTranslatedText reads the text back instead of trusting
// the write. A property added to one switch has to be added to the other.
void WriteLiveText(const TextTarget& t, const QString& text)
{
    QObject* o = t.object;
    if (!o)
        return;
    switch (t.property) {
    case TextProperty::WindowTitle:
        if (auto* w = qobject_cast<QWidget*>(o))
            w->setWindowTitle(text);
        break;
    case TextProperty::ActionText:
        if (QAction* a = actionOf(o))
            a->setText(text);
        break;
    case TextProperty::ActionHint:
        if (QAction* a = actionOf(o))
            setActionHint(a, text);
        break;
    case TextProperty::WidgetText:
        if (auto* label = qobject_cast<QLabel*>(o))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(o))
            button->setText(text);
        break;
    case TextProperty::ToolTip:
        if (auto* w = qobject_cast<QWidget*>(o))
            w->setToolTip(text);
        break;
    case TextProperty::GroupTitle:
        if (auto* g = qobject_cast<QGroupBox*>(o))
            g->setTitle(text);
        break;
    case TextProperty::TabText: {
        int index = -1;
        if (QTabWidget* tabs = tabsOf(qobject_cast<QWidget*>(o), &index))
            tabs->setTabText(index, text);
        break;
    }
    case TextProperty::ComboItems:
        if (auto* combo = qobject_cast<QComboBox*>(o)) {
            // Item by item, so that the chosen item stays chosen.
            const QStringList items = text.split(QLatin1Char('\n'));
            // The number of items does not change: with three items and the text "A\nB" the third
            // keeps its text, and lines beyond the last item are dropped.
            for (int i = 0; i < combo->count() && i < items.size(); ++i) {
                if (combo->itemText(i) != items[i])
                    combo->setItemText(i, items[i]);
            }
        }
        break;
    case TextProperty::RadioItems:
        if (auto* radio = dynamic_cast<RadioGroup*>(o)) {
            const QStringList items = text.split(QLatin1Char('\n'));
            const QStringList now = radio->Items();
            // Works like the combo box: texts are replaced in place, up to the shorter of the two
            // lists, and equal ones are left alone.
            for (int i = 0; i < now.size() && i < items.size(); ++i) {
                if (now[i] != items[i])
                    radio->SetItemText(i, items[i]);
            }
        }
        break;
    case TextProperty::ReportCaption:
        o->setProperty("Caption", text);
        break;
    case TextProperty::ReportSysText:
        o->setProperty("Text", text);
        break;
    case TextProperty::LookUpList:
        if (auto* p = qobject_cast<TParameter*>(o))
            p->SetLookUpList(splitList(text));
        break;
    case TextProperty::ParamName:
        if (auto* p = qobject_cast<TParameter*>(o))
            p->SetParamName(text);
        break;
    case TextProperty::FixedColText:
        if (auto* grid = qobject_cast<TParamGrid*>(o))
            grid->SetFixedColText(splitList(text));
        break;
    case TextProperty::ColumnCaptions:
        if (auto* list = qobject_cast<TColListView*>(o))
            list->SetColCap(splitList(text));
        break;
    case TextProperty::ReportLines:
        if (auto* p = qobject_cast<TParameter*>(o))
            SetReportLines(*p, text.split(QLatin1Char('\n')));
        break;
    }
}

// The record counts only while the object still shows what the translation wrote. With "Zone"
// recorded and "Bereich" shown, a live "Bereich" gives "Zone"; if the program has since set
// "Partition", that is itself the untranslated text.
QString UntranslatedOf(const QString& live, const TextRecord& record)
{
    return record.valid && record.shown == live ? record.untranslated : live;
}

// Decides what to write and how the record changes, and leaves the writing to `write`, which
// returns the text that really stands afterwards. Going from "Bereich" to "Secteur" keeps "Zone"
// as the untranslated text, so switching between languages does not lose the original.
// `alternative` is false on the way back to the default texts.
void WriteRecorded(const QString& live, TextRecord& record, const QString& text, bool alternative,
                   const std::function<QString(const QString&)>& write)
{
    const QString untranslated = UntranslatedOf(live, record);
    // Back to the default texts: the text as it was, while what the translation wrote still
    // stands; where the property changed since, the rebuilt text.
    const QString wanted = !alternative && record.valid && untranslated != live ? untranslated : text;
    // Nothing is written when the wanted text already stands there, so the control is not touched
    // without need.
    const QString now = wanted == live ? live : write(wanted);
    // A record is kept only if a translation is on and differs from the original; otherwise there
    // is nothing to go back to and the record is emptied. The text recorded as shown is the one
    // `write` returned, because UntranslatedOf compares it with the live text later.
    if (alternative && now != untranslated)
        record = {true, untranslated, now};
    else
        record = {};
}

namespace {

// Reads the record back from the object, which must not be null. The "Shown" property decides
// whether there is one, so an empty untranslated text is still a valid record.
TextRecord recordOf(const TextTarget& t)
{
    const QVariant shown = t.object->property(recordName("Shown", t.property).constData());
    if (!shown.isValid())
        return {};
    return {true, t.object->property(recordName("Untranslated", t.property).constData()).toString(), shown.toString()};
}

}  // namespace

QString UntranslatedText(const TextTarget& t)
{
    const QString live = ReadLiveText(t);
    return t.object ? UntranslatedOf(live, recordOf(t)) : live;
}

// Writes one text and stores its record on the object, where it lives as long as the object does.
// The old record has to be read before the write, since it tells which text is the original.
void WriteTranslatedText(const TextTarget& t, const QString& text, bool alternative)
{
    if (!t.object)
        return;
    TextRecord record = recordOf(t);
    const bool had = record.valid;
    WriteRecorded(ReadLiveText(t), record, text, alternative, [&t](const QString& wanted) {
        WriteLiveText(t, wanted);
        // What the control took (a list view takes captions only in the number it has).
        return ReadLiveText(t);
    });
    // An object that was never translated gets no properties. Where a record existed and is now
    // empty, an invalid QVariant is set, which removes a dynamic property in Qt.
    if (record.valid || had) {
        t.object->setProperty(recordName("Untranslated", t.property).constData(),
                              record.valid ? QVariant(record.untranslated) : QVariant());
        t.object->setProperty(recordName("Shown", t.property).constData(),
                              record.valid ? QVariant(record.shown) : QVariant());
    }
}

// --- which components hold texts ------------------------------------------------------------

QString CollectableTexts(const DeclaredComponent& c, QList<CollectedText>* texts)
{
    // The list is cleared before anything else, so each early return leaves it empty. The result
    // is the class name under which WriteTarget finds the texts again, or an empty string when the
    // component offers none.
    QObject* o = c.object.data();
    texts->clear();
    if (!o)
        return QString();
    const QString& cls = c.className;
    const QString name = o->objectName();
    const auto add = [texts](int kind, QObject* object, TextProperty property) {
        texts->append({kind, {object, property}});
    };
    if (cls == QLatin1String("TMenuItem")) {
        // An item bound to an action shows the action's texts, and those are collected with the
        // action. Taking them here too would list them twice.
        if (o->property(kBoundActionProperty).toBool() || !declaredVisible(o))
            return QString();
        add(tkMain, o, TextProperty::ActionText);
        add(tkSecond, o, TextProperty::ActionHint);
        return cls;
    }
    if (cls == QLatin1String("TAction") || cls == QLatin1String("TCheckBox") || cls == QLatin1String("TDBCheckBox")) {
        if (!declaredVisible(o))
            return QString();
        const bool action = cls == QLatin1String("TAction");
        add(tkMain, o, action ? TextProperty::ActionText : TextProperty::WidgetText);
        add(tkSecond, o, action ? TextProperty::ActionHint : TextProperty::ToolTip);
        return cls;
    }
    if (cls == QLatin1String("TListBox")) {
        add(tkSecond, o, TextProperty::ToolTip);
        return cls;
    }
    if (cls == QLatin1String("TLabel")) {
        if (!declaredVisible(o) || name.startsWith(QLatin1String("Cur")))
            return QString();
        add(tkMain, o, TextProperty::WidgetText);
        return cls;
    }
    if (cls == QLatin1String("TQRLabel")) {
        if (name.startsWith(QLatin1String("Cur")))
            return QString();
        add(tkMain, o, TextProperty::ReportCaption);
        return cls;
    }
    if (cls == QLatin1String("TQRSysData")) {
        add(tkMain, o, TextProperty::ReportSysText);
        return cls;
    }
    if (cls == QLatin1String("TParameter")) {
        // This one parameter is told apart by its name: its look-up list and range together make
        // up the lines of a report, so it gives ReportLines instead of a plain list.
        if (name == QLatin1String("PReport")) {
            add(tkMain, o, TextProperty::ReportLines);
            return cls;
        }
        if (name.startsWith(QLatin1String("std")))
            return QString();
        add(tkNames, o, TextProperty::LookUpList);
        return cls;
    }
    if (cls == QLatin1String("TButton")) {
        const auto* b = qobject_cast<QAbstractButton*>(o);
        // A button without a caption has nothing to translate and is left out, as is one whose
        // name begins with "std".
        if (!b || !declaredVisible(o) || b->text().isEmpty() || name.startsWith(QLatin1String("std")))
            return QString();
        add(tkMain, o, TextProperty::WidgetText);
        return cls;
    }
    if (cls == QLatin1String("TGroupBox")) {
        const auto* g = qobject_cast<QGroupBox*>(o);
        if (!g || !declaredVisible(o) || g->title().isEmpty())
            return QString();
        add(tkMain, o, TextProperty::GroupTitle);
        return cls;
    }
    if (cls == QLatin1String("TTabSheet")) {
        add(tkMain, o, TextProperty::TabText);
        return cls;
    }
    if (cls == QLatin1String("TComboBox")) {
        add(tkMain, o, TextProperty::ComboItems);
        return cls;
    }
    if (cls == QLatin1String("TRadioGroup")) {
        add(tkMain, o, TextProperty::GroupTitle);
        add(tkSecond, o, TextProperty::RadioItems);
        return cls;
    }
    if (cls == QLatin1String("TParEdit")) {
        auto* edit = qobject_cast<TParEdit*>(o);
        TParameter* p = edit ? edit->Parameter() : nullptr;
        // The texts belong to the parameter behind the edit, not to the edit. Only the edit with
        // index 1 offers them, so further edits on the same parameter do not repeat its name.
        if (!p || !declaredVisible(o) || edit->ParamIndex() != 1)
            return QString();
        add(tkMain, p, TextProperty::ParamName);
        // The target is the parameter, as for a TParameter component, so both ways reach the same
        // text and the same record. A parameter with a LookUpVar does not offer its list here.
        if (!p->LookUpVar())
            add(tkNames, p, TextProperty::LookUpList);
        return cls;
    }
    if (cls == QLatin1String("TParamGrid")) {
        add(tkMain, o, TextProperty::FixedColText);
        return cls;
    }
    if (cls == QLatin1String("TColListView") || cls == QLatin1String("TColListViewTxt")) {
        add(tkMain, o, TextProperty::ToolTip);
        add(tkSecond, o, TextProperty::ColumnCaptions);
        // Both list view classes come back under one name, because WriteTarget knows only that
        // one.
        return QStringLiteral("TColListView");
    }
    return QString();
}

TParameter* GridColumnParameter(QObject* grid, int column)
{
    auto* g = qobject_cast<TParamGrid*>(grid);
    // The limit is one below ColCount: with a ColCount of 5, columns 0 to 3 pass. The length of
    // ColParams is checked as well, so a shorter list gives null instead of a read past its end.
    if (!g || column < 0 || column >= g->ColCount() - 1 || column >= g->ColParams().size())
        return nullptr;
    return g->ColParams()[column];
}

// Finds where a text of the given class and kind has to go. A kind the class does not have gives
// an empty target, which the read and write functions take as "nothing to do". Visibility is not
// tested, so a component hidden after its texts were collected still gets its translation.
TextTarget WriteTarget(QObject* o, const QString& cls, int kind)
{
    if (!o)
        return {};
    const bool main = kind == tkMain;
    const bool second = kind == tkSecond;
    // Forms appear only here; CollectableTexts has no case for them.
    if (cls == QLatin1String("TForm"))
        return main ? TextTarget{o, TextProperty::WindowTitle} : TextTarget{};
    if (cls == QLatin1String("TMenuItem")) {
        // An item that follows an action shows the action's texts.
        if (o->property(kBoundActionProperty).toBool())
            return {};
        return main ? TextTarget{o, TextProperty::ActionText}
                    : second ? TextTarget{o, TextProperty::ActionHint} : TextTarget{};
    }
    if (cls == QLatin1String("TAction"))
        return main ? TextTarget{o, TextProperty::ActionText}
                    : second ? TextTarget{o, TextProperty::ActionHint} : TextTarget{};
    if (cls == QLatin1String("TCheckBox") || cls == QLatin1String("TDBCheckBox"))
        return main ? TextTarget{o, TextProperty::WidgetText}
                    : second ? TextTarget{o, TextProperty::ToolTip} : TextTarget{};
    if (cls == QLatin1String("TListBox"))
        return second ? TextTarget{o, TextProperty::ToolTip} : TextTarget{};
    if (cls == QLatin1String("TLabel") || cls == QLatin1String("TButton"))
        return main ? TextTarget{o, TextProperty::WidgetText} : TextTarget{};
    if (cls == QLatin1String("TQRLabel"))
        return main ? TextTarget{o, TextProperty::ReportCaption} : TextTarget{};
    if (cls == QLatin1String("TQRSysData"))
        return main ? TextTarget{o, TextProperty::ReportSysText} : TextTarget{};
    if (cls == QLatin1String("TParameter")) {
        // Has to make the same distinction by name as CollectableTexts. Otherwise report lines
        // would be written as a look-up list.
        if (o->objectName() == QLatin1String("PReport"))
            return main ? TextTarget{o, TextProperty::ReportLines} : TextTarget{};
        return kind == tkNames ? TextTarget{o, TextProperty::LookUpList} : TextTarget{};
    }
    if (cls == QLatin1String("TGroupBox"))
        return main ? TextTarget{o, TextProperty::GroupTitle} : TextTarget{};
    if (cls == QLatin1String("TRadioGroup"))
        return main ? TextTarget{o, TextProperty::GroupTitle}
                    : second ? TextTarget{o, TextProperty::RadioItems} : TextTarget{};
    if (cls == QLatin1String("TTabSheet"))
        return main ? TextTarget{o, TextProperty::TabText} : TextTarget{};
    if (cls == QLatin1String("TComboBox"))
        return main ? TextTarget{o, TextProperty::ComboItems} : TextTarget{};
    if (cls == QLatin1String("TParEdit")) {
        auto* edit = qobject_cast<TParEdit*>(o);
        TParameter* p = edit ? edit->Parameter() : nullptr;
        if (!p)
            return {};
        // The returned object is the parameter, not `o`, so the record of the translation is kept
        // on the parameter.
        return main ? TextTarget{p, TextProperty::ParamName}
                    : kind == tkNames ? TextTarget{p, TextProperty::LookUpList} : TextTarget{};
    }
    if (cls == QLatin1String("TParamGrid"))
        return main ? TextTarget{o, TextProperty::FixedColText} : TextTarget{};
    if (cls == QLatin1String("TColListView"))
        return main ? TextTarget{o, TextProperty::ToolTip}
                    : second ? TextTarget{o, TextProperty::ColumnCaptions} : TextTarget{};
    return {};
}

// --- report lines ---------------------------------------------------------------------------

QString ReportLinesOf(const TParameter& p)
{
    const StringList& lookUp = p.LookUpList();
    const StringList& range = p.Range();
    QStringList lines;
    for (int j = 0; j < lookUp.Count(); ++j) {
        const QString heading = j < range.Count() ? range[j] : QString();
        // A heading is added even when it is empty, and so is an empty line for an entry past the
        // end of the range; an empty look-up text is left out.
        if (!heading.startsWith(QLatin1Char('(')))
            lines.append(heading);
        else if (!lookUp[j].isEmpty())
            lines.append(lookUp[j]);
    }
    return lines.join(QLatin1Char('\n'));
}

// Hands the lines out to the two lists in order, with `next` as the line to use. For the range
// "General", "(1)", "(2)", "End" and the lines A, B, C, D, A and D become headings in the range, B
// and C become look-up texts 1 and 2. When the lines run out, the remaining entries keep their
// texts.
void SetReportLines(TParameter& p, const QStringList& lines)
{
    // Both lists are changed as copies and set at the end, so the parameter does not see them half
    // done.
    StringList lookUp = p.LookUpList();
    StringList range = p.Range();
    qsizetype next = 0;
    bool run = false;
    for (int j = 0; j < lookUp.Count() && next < lines.size(); ++j) {
        if (!startsWithParen(range, j)) {
            // An entry without a range text has no place for the heading, but still uses up its
            // line, so that later lines stay with their entries.
            if (j < range.Count())
                range.SetStrings(j, lines[next]);
            ++next;
            // `run` says that the entry before belonged to a bracketed group. The last of a group
            // needs it: in the example "(2)" is followed by "End", so looking ahead alone would
            // not recognise it. A heading ends the group.
            run = false;
        } else if (run || startsWithParen(range, j + 1)) {
            lookUp.SetStrings(j, lines[next++]);
            run = true;
        }
    }
    p.SetLookUpList(lookUp);
    p.SetRange(range);
}

}  // namespace pravel
