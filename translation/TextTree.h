#pragma once

// The texts of the translatable windows as they were when each window was first registered:
// window, component, kind of text, line. The tree is never written to disk; it is where the
// default texts come from, which windows the translation utility lists, under which keys the
// window-specific translations are kept and where translations are written back.
//
// A window's position among the windows is its form index. Windows are appended in the order
// they are registered; only a re-collection removes one, and the windows behind it move up.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <memory>
#include <vector>

namespace pravel {

// Kinds of text of a component: its main text (caption, items of a combo box, parameter name),
// its second text (hint, items of a radio group, column captions of a list) and the names of a
// lookup list (the part of each name=value line before its last "=").
enum TextKind : int { tkMain = 1, tkSecond = 2, tkNames = 5 };

struct LineNode {
    int line = 0;         // within the property's text, counting the lines that were skipped
    QString defaultText;  // as collected, trimmed
};

struct KindNode {
    int kind = tkMain;
    std::vector<LineNode> lines;
};

struct ComponentNode {
    // The component's name, or "FormCap", "NS<n>" (message n), "NPS<n>" (editor message n),
    // "<grid>~<column>" (a data column of a parameter grid).
    QString name;
    // The component's class, or "TForm", "NoteStrings", "NotePStrings", "GridPar".
    QString classText;
    std::vector<KindNode> kinds;
};

struct FormTextNode {
    QString name;
    // The live window of that name, as last registered; null once it is gone.
    QPointer<QWidget> form;
    // Stable addresses: the last component node stays valid while nodes are appended.
    std::deque<ComponentNode> components;
};

// The section key of a line: component\kind\line ("OKBtn\1\0").
QString SectionKey(const QString& component, int kind, int line);

class TextTree {
public:
    int FormCount() const { return int(forms_.size()); }
    FormTextNode& Form(int index) { return *forms_[size_t(index)]; }
    const FormTextNode& Form(int index) const { return *forms_[size_t(index)]; }
    // The form index of the window of that name (letter case counted); -1 when none.
    int IndexOf(const QString& name) const;

    // Adds the accepted lines of one property. Lines that are empty after trimming, numbers
    // (other than -1), times such as 10:30, "-", and texts beginning with "#" or "+/-" are not
    // texts to translate. A property without an accepted line adds nothing.
    void AddTextNode(const QString& form, const QString& component, const QString& text, int kind,
                     const QString& classText);
    // Removes a window with all its texts; the windows behind it move up by one.
    void RemoveForm(int index);

    // True when the line reads as a text to translate; text receives it trimmed (for kind 5 the
    // trimmed name part).
    static bool AcceptLine(const QString& line, int kind, QString* text);
    // The lines of a property's text: split at CR LF, CR or LF.
    static QStringList SplitLines(const QString& text);

private:
    std::vector<std::unique_ptr<FormTextNode>> forms_;
    FormTextNode* lastForm_ = nullptr;
    ComponentNode* lastComponent_ = nullptr;
};

}  // namespace pravel
