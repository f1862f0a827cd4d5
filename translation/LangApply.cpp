// Writing the default or the alternative texts back into the live windows, the numbered
// messages and the parameter editor's messages.

#include "translation/Lang.h"

#include "customers/MsgTable.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "translation/FormTexts.h"

#include <QApplication>

#include <exception>

namespace pravel {

namespace {

// A text split into its lines, each with the line break that ends it, so that it can be put
// together again exactly as it was, but for the lines that are replaced.
struct Lines {
    // Parallel to breaks, entry for entry. An empty break can stand only at the last line, where
    // the text ended without one.
    QStringList lines;
    QStringList breaks;

    explicit Lines(const QString& text)
    {
        // "a\r\nb" gives the lines "a" and "b" with the breaks "\r\n" and "". "a\n" gives one
        // line, not a second empty one, and an empty text gives none.
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
                continue;
            const bool crlf = c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n');
            lines.append(text.mid(start, i - start));
            breaks.append(crlf ? QStringLiteral("\r\n") : QString(c));
            if (crlf)
                ++i;
            start = i + 1;
        }
        if (start < text.size()) {
            lines.append(text.mid(start));
            breaks.append(QString());
        }
    }
    qsizetype Count() const { return lines.size(); }
    void Append(const QString& line)
    {
        // The former last line needs a break now that another follows, or Text() would run the two
        // together.
        if (!breaks.isEmpty() && breaks.last().isEmpty())
            breaks.last() = QStringLiteral("\n");
        lines.append(line);
        breaks.append(QString());
    }
    QString Text() const
    {
        QString out;
        for (qsizetype i = 0; i < lines.size(); ++i)
            out += lines[i] + breaks[i];
        return out;
    }
};

// The collected line already reads so: it keeps its own blanks.
bool sameText(const QString& line, const QString& text)
{
    // Only the live line is trimmed: " Total " matches "Total" and is left alone with its blanks.
    return line.trimmed() == text;
}

void replaceName(QString& line, const QString& name)
{
    // The last "=" divides name from value, so a name may contain one itself: "a=b=3" with the
    // name "c" becomes "c=3". A line without "=" stays as it is.
    const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
    if (eq < 0 || sameText(line.left(eq), name))
        return;
    line = name + line.mid(eq);
}

int numberAfter(const QString& name, qsizetype from)
{
    bool ok = false;
    // At most five characters are read: "NS12" from position 2 gives 12. Text that is no number
    // gives -1, which callers treat as no match for a message.
    const int n = name.mid(from, 5).toInt(&ok);
    return ok ? n : -1;
}

}  // namespace

void TspeLang::LangChgChange(const QString& index, bool note)
{
    QString error;
    if (!loadOnce(&error))
        ShowExceptionMessage(error);
    // Counted after loading, because loadOnce can add windows. A failed read is reported, but the
    // pass goes on.
    const int count = FormNodeCount();
    MainWindowServices* main = MainWindowService();
    const bool alternative = main && main->OtherLanguageChecked();
    const bool all = index.compare(QLatin1String("All"), Qt::CaseInsensitive) == 0;
    int first = 0;
    int last = count - 1;
    if (!all) {
        bool ok = false;
        // An index that is no number or is negative ends the call here; one past the end is
        // stopped by the loop's count check.
        first = last = index.toInt(&ok);
        if (!ok || first < 0)
            return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool notify = all && note;
    // The note shows while the texts change; the change is quick enough that it needs no pause
    // to be read.
    if (notify)
        ShowNotify(QStringLiteral("Language"),
                   alternative ? QStringLiteral("Setting Alternative Strings. Wait...")
                               : QStringLiteral("Setting Default Strings. Wait..."),
                   false);
    // Shared by the whole pass, so the top-level windows are gathered when the first missing
    // pointer needs them and not again for each form.
    QHash<QString, QWidget*> topLevel;
    bool completed = true;
    for (int i = first; i <= last && i < count; ++i) {
        try {
            applyForm(i, alternative, topLevel);
        } catch (const std::exception& e) {
            ShowExceptionMessage(QString::fromUtf8(e.what()));
            // An exception ends the pass: windows already written keep their new texts, later ones
            // keep their old, and the docked screen is not refreshed.
            completed = false;
            break;
        }
    }
    if (notify && NotifyNotCancelled())
        CloseNotify();
    if (completed && all && main)
        main->RefreshDockedScreen();
    QApplication::restoreOverrideCursor();
}

void TspeLang::applyForm(int index, bool alternative, QHash<QString, QWidget*>& topLevel)
{
    FormTextNode& node = tree_.Form(index);
    // The section is read afresh at each pass, before any lookup, since GetAltText takes it from
    // committed_.
    if (store_.HasSectionFile())
        committed_.insert(node.name.toLower(), store_.ReadSection(node.name));
    // GetAltText finds the window's section through this index, so it must be set before the first
    // lookup.
    CurWinIndex = index;
    QWidget* form = node.form.data();
    if (!form) {
        // A window the registry made again registers itself; one made otherwise is found by name.
        if (topLevel.isEmpty()) {
            for (QWidget* w : QApplication::topLevelWidgets())
                topLevel.insert(w->objectName(), w);
        }
        form = topLevel.value(node.name);
        node.form = form;
        // The window does not exist at present; its texts stay in the tree for a later pass.
        if (!form)
            return;
    }
    if (const int number = DynForms().Values(node.name).toInt(); number > 0)
        SetDynFormAltLanguage(number, alternative);

    QHash<QString, QObject*> byName;
    for (const DeclaredComponent& c : DeclaredComponents(form)) {
        // Where two components share a name, the first declared one gets the texts.
        if (c.object && !byName.contains(c.object->objectName()))
            byName.insert(c.object->objectName(), c.object.data());
    }

    for (const ComponentNode& component : node.components) {
        const QString& cls = component.classText;
        const bool message = cls == QLatin1String("NoteStrings");
        const bool editMessage = cls == QLatin1String("NotePStrings");
        int messageNumber = -1;
        TextTarget target;
        if (message || editMessage) {
            messageNumber = numberAfter(component.name, message ? 2 : 3);
            // The number comes from the node's name and indexes a fixed table below, so it is
            // checked against the table's size first.
            if (messageNumber < 0 || messageNumber >= (message ? kMsgCount : EditMessageCount))
                continue;
        }
        for (const KindNode& kind : component.kinds) {
            if (!message && !editMessage) {
                if (cls == QLatin1String("TForm")) {
                    target = kind.kind == tkMain ? TextTarget{form, TextProperty::WindowTitle} : TextTarget{};
                } else if (cls == QLatin1String("GridPar")) {
                    // "grid~2" means data column 2 of the component "grid". Without a "~", or
                    // without a parameter in that column, the target stays invalid and the kind is
                    // skipped.
                    const qsizetype tilde = component.name.indexOf(QLatin1Char('~'));
                    TParameter* p = tilde < 0 ? nullptr
                                              : GridColumnParameter(byName.value(component.name.left(tilde)),
                                                                    numberAfter(component.name, tilde + 1));
                    target = !p ? TextTarget{}
                                : kind.kind == tkMain   ? TextTarget{p, TextProperty::ParamName}
                                : kind.kind == tkNames ? TextTarget{p, TextProperty::LookUpList}
                                                        : TextTarget{};
                } else {
                    target = WriteTarget(byName.value(component.name), cls, kind.kind);
                }
                if (!target.IsValid())
                    continue;
            }
            QString* messageText = message ? &MsgTable[size_t(messageNumber)]
                                   : editMessage ? &EditMessages[size_t(messageNumber)] : nullptr;
            // The first access creates an empty record. The pointer leads into the hash, so
            // nothing may be inserted there until the write below is done.
            TextRecord* record = message ? &messageRecords_[messageNumber]
                                 : editMessage ? &editMessageRecords_[messageNumber] : nullptr;
            // Each pass starts from the untranslated text, not from what shows now. Switching back
            // and forth therefore does not pile one translation on another, and lines that were
            // not collected survive.
            const QString base = messageText ? UntranslatedOf(*messageText, *record) : UntranslatedText(target);
            Lines lines(base);
            const bool list = !messageText && IsListProperty(target.property);
            bool changed = false;
            for (const LineNode& line : kind.lines) {
                QString text = line.defaultText;
                if (alternative) {
                    // The key selects the window's own entry for this line; when there is none,
                    // GetAltText uses the dictionary, and when that has none either, the default
                    // text stays.
                    CurKey = SectionKey(component.name, kind.kind, line.line);
                    if (const QString alt = GetAltText(text, true); !alt.isEmpty())
                        text = alt;
                }
                const int n = line.line;
                // Only the name before the "=" is replaced, so the value keeps its meaning for the
                // program. Lines beyond the list are skipped.
                if (kind.kind == tkNames) {
                    if (n < lines.Count())
                        replaceName(lines.lines[n], text);
                    continue;
                }
                if (list && n >= lines.Count())
                    continue;
                while (lines.Count() <= n)
                    lines.Append(QStringLiteral(" "));
                // A line that differs only in outer blanks counts as unchanged, so it also gets
                // none of the extra blanks added below.
                if (!sameText(lines.lines[n], text)) {
                    lines.lines[n] = text;
                    changed = true;
                }
            }
            QString rebuilt = lines.Text();
            // A translated caption of a frame keeps a blank each side off the frame's line; the
            // text in front of a report's page number, one before the number.
            if (alternative && changed && !messageText && lines.Count() == 1) {
                if (target.property == TextProperty::GroupTitle)
                    rebuilt = QLatin1Char(' ') + rebuilt + QLatin1Char(' ');
                else if (target.property == TextProperty::ReportSysText)
                    rebuilt += QLatin1Char(' ');
            }
            if (messageText) {
                // A message has no object to hold its record, so the record is passed along; the
                // lambda returns what it stored, which is the text as it then stands.
                WriteRecorded(*messageText, *record, rebuilt, alternative, [messageText](const QString& wanted) {
                    *messageText = wanted;
                    return wanted;
                });
            } else {
                WriteTranslatedText(target, rebuilt, alternative);
            }
        }
    }
    // A key left behind would make a later GetAltText look in this window's section, as
    // CurWinIndex still points to it.
    CurKey.clear();
}

}  // namespace pravel
