/*
 * Gathers translatable texts into a tree of window, component, kind and line, and builds the
 * section keys for its lines. AddTextNode splits a property's text with SplitLines, filters it
 * through AcceptLine and creates nodes only once a line passes. It remembers the last window and
 * component, so the texts of one window, and within it of one component, must be added
 * consecutively. RemoveForm drops that memory when it removes the remembered window.
 */
#include "translation/TextTree.h"

#include "platform/IntParse.h"

namespace pravel {

namespace {

bool blankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

QString trimmed(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && blankOrControl(s[begin]))
        ++begin;
    while (end > begin && blankOrControl(s[end - 1]))
        --end;
    return s.mid(begin, end - begin).toString();
}

// Decimal with an optional sign, or hexadecimal after "$", "x" or "0x", within 32 bits.
bool readsAsInteger(const QString& text, int& value)
{
    QString t = text;
    qsizetype at = t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')) ? 1 : 0;
    // Gives "x1F" and "-x1F" the "$" form, "$1F" and "-$1F", before parsing.
    if (at < t.size() && (t[at] == QLatin1Char('x') || t[at] == QLatin1Char('X')))
        t.replace(at, 1, QLatin1Char('$'));
    // Blanks inside were trimmed off the ends already; one after a sign is no number.
    if (t.contains(QLatin1Char(' ')))
        return false;
    return TryStrToInt(t, value);
}

}  // namespace

QString SectionKey(const QString& component, int kind, int line)
{
    return component + QLatin1Char('\\') + QString::number(kind) + QLatin1Char('\\') + QString::number(line);
}

int TextTree::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < forms_.size(); ++i) {
        if (forms_[i]->name == name)
            return int(i);
    }
    return -1;
}

QStringList TextTree::SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A final line break adds no empty line, but breaks in between do: "a\n\nb\n" gives "a", ""
    // and "b".
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool TextTree::AcceptLine(const QString& line, int kind, QString* text)
{
    QString t;
    if (kind == tkNames) {
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        // Without "=", or with nothing before it, t stays empty and the line is refused below;
        // "a=b=c" yields "a=b".
        if (eq > 0)
            t = trimmed(QStringView(line).left(eq));
    } else {
        t = trimmed(line);
    }
    if (t.isEmpty() || t.indexOf(QLatin1Char(':')) == 2 || t.startsWith(QLatin1Char('#')) ||
        t.startsWith(QLatin1String("+/-")) || t == QLatin1String("-"))
        return false;
    int number = 0;
    if (readsAsInteger(t, number) && number != -1)
        return false;
    if (text)
        *text = t;
    return true;
}

void TextTree::AddTextNode(const QString& form, const QString& component, const QString& text, int kind,
                           const QString& classText)
{
    if (component.isEmpty())
        return;
    const QStringList lines = SplitLines(text);
    KindNode* kindNode = nullptr;
    for (int n = 0; n < lines.size(); ++n) {
        QString accepted;
        if (!AcceptLine(lines[n], kind, &accepted))
            continue;
        // Nodes wait for the first accepted line, so a refused property leaves no empty branch.
        if (!kindNode) {
            bool newForm = false;
            if (!lastForm_ || lastForm_->name != form) {
                forms_.push_back(std::make_unique<FormTextNode>());
                lastForm_ = forms_.back().get();
                lastForm_->name = form;
                newForm = true;
            }
            // newForm matters when two windows share a component name: without it the text would
            // land under the previous window.
            if (!lastComponent_ || lastComponent_->name != component || newForm) {
                lastForm_->components.push_back(ComponentNode{component, classText, {}});
                lastComponent_ = &lastForm_->components.back();
            }
            lastComponent_->kinds.push_back(KindNode{kind, {}});
            kindNode = &lastComponent_->kinds.back();
        }
        kindNode->lines.push_back(LineNode{n, accepted});
    }
}

void TextTree::RemoveForm(int index)
{
    if (index < 0 || index >= FormCount())
        return;
    // Must precede the erase, which frees the node; other windows keep their addresses, as only
    // the owning pointers move.
    if (lastForm_ == forms_[size_t(index)].get()) {
        lastForm_ = nullptr;
        lastComponent_ = nullptr;
    }
    forms_.erase(forms_.begin() + index);
}

}  // namespace pravel
