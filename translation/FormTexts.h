#pragma once

// The translatable texts of live components: which of a component's properties hold its texts
// (by the class the form declared it as), how they are read, and how they are written back.
//
// A text that the translation replaced remembers, on its own object, the text it replaced and
// the text it wrote. Reading it for a window collected later (parameters are shared by every
// window bound to them) and writing the default texts back both go through that record, so the
// untranslated text comes back exactly as it was, however the translation rebuilt it.

#include "foundation/FormComponents.h"

#include <QObject>
#include <QString>

#include <functional>

namespace pravel {

class TParameter;

enum class TextProperty {
    WindowTitle,     // a window's caption
    ActionText,      // a menu item's or action's caption
    ActionHint,      // "short|long": tooltip and status-bar text of a menu item or action
    WidgetText,      // the text of a label, button or check box
    ToolTip,         // a control's hint
    GroupTitle,      // the caption of a group box or radio group
    TabText,         // the caption of a page
    ComboItems,      // the items of a combo box, one a line
    RadioItems,      // the items of a radio group, one a line
    ReportCaption,   // the caption of a report label
    ReportSysText,   // the text in front of a report's page number or date
    LookUpList,      // a parameter's lookup list, one name=value a line
    ParamName,       // a parameter's caption
    FixedColText,    // the titles of a parameter grid's fixed column, one a line
    ColumnCaptions,  // the column captions of a list view, one a line
    ReportLines,     // a report parameter's headings and descriptions, one a line
};

struct TextTarget {
    QObject* object = nullptr;
    TextProperty property = TextProperty::WidgetText;
    bool IsValid() const { return object != nullptr; }
};

// The property's text as it stands; list properties come one item a line, joined by "\n".
QString ReadLiveText(const TextTarget& target);
void WriteLiveText(const TextTarget& target, const QString& text);
// The text the property has without translation: the one it had before the translation
// replaced it, while the translation's text still stands there; otherwise the live text.
QString UntranslatedText(const TextTarget& target);
// Writes a translation pass's text: with alternative, a rebuilt text that remembers what it
// replaced; without, the untranslated text comes back (the rebuilt one where the property has
// changed since the translation wrote it).
void WriteTranslatedText(const TextTarget& target, const QString& text, bool alternative);

// The same for a text that is no property of an object (the numbered messages): the record is
// the caller's. write puts a text in place and returns what the text then is.
struct TextRecord {
    bool valid = false;
    QString untranslated;
    QString shown;
};
QString UntranslatedOf(const QString& live, const TextRecord& record);
void WriteRecorded(const QString& live, TextRecord& record, const QString& text, bool alternative,
                   const std::function<QString(const QString&)>& write);

// Lists with lines that are whole lines of a property: items, lookup lists, titles. A line
// beyond such a list is not added.
bool IsListProperty(TextProperty property);

// --- the components the collection walks -------------------------------------------------

// What one kind of text of a declared component is, or an invalid target when this kind is not
// collected (the component's condition fails or it has no such text).
struct CollectedText {
    int kind = 0;
    TextTarget target;
};
// The class text under which the component's texts are collected and their targets, in the
// order they are collected; an empty class text when the component has no translatable text.
QString CollectableTexts(const DeclaredComponent& component, QList<CollectedText>* texts);

// The target of a kind of text of a component of that class text, for the write-back; an
// invalid target when the class text does not write that kind.
TextTarget WriteTarget(QObject* component, const QString& classText, int kind);
// The parameter of a data column of a parameter grid (counted from 0), or nullptr.
TParameter* GridColumnParameter(QObject* grid, int column);

// The lines of a report parameter as the collection reads them: a heading (its Range line)
// where the line does not begin with "(", else its description (its LookUpList line) when it
// has one.
QString ReportLinesOf(const TParameter& parameter);
// Puts report lines back in the places ReportLinesOf took them from.
void SetReportLines(TParameter& parameter, const QStringList& lines);

}  // namespace pravel
