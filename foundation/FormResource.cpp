/*
 * Parses the indented text form of a resource into a tree of FormNode values, and reads such text
 * from files. One Parser object moves a row and column cursor over the lines: Parse handles
 * indentation and nesting, and the smaller methods consume tokens, strings, lists and properties
 * from where the cursor stands. Errors are thrown as FormError with a line number, so a caller
 * gets a whole tree or none. Trees from compiled-in resources are kept in a cache guarded by a
 * mutex.
 */
#include "foundation/FormResource.h"

#include <QFile>
#include <QHash>
#include <QMutex>

namespace pravel {

// what() reads "file:line: message"; the parts are also kept separately for callers that want to
// show them their own way.
FormError::FormError(const QString& file, int line, const QString& message)
    : std::runtime_error(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message).toStdString()),
      file_(file), line_(line), message_(message)
{
}

const FormProperty* FormNode::Find(const QString& property) const
{
    // The pointer refers into the node's own list and is valid until that list changes; null means
    // the property is not there.
    for (const FormProperty& p : properties) {
        if (p.name.compare(property, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

namespace {

// Good for one pass: the cursor starts at the top and is not reset. Methods that read a token
// expect col_ to be on its first character and leave it just behind the last.
class Parser {
public:
    Parser(const QString& text, const QString& file) : file_(file)
    {
        lines_ = text.split(QLatin1Char('\n'));
        for (QString& l : lines_) {
            // Accepts files with Windows line ends; otherwise the "\r" would stay on each line.
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
        }
    }

    FormNode Parse()
    {
        // stack[d] is the open component at depth d. The pointers refer into the children lists of
        // the entries below them, so deeper entries must be dropped before a list grows.
        QList<FormNode*> stack;  // open components by depth
        FormNode* last = nullptr;  // the component read last, for continued property lines
        qsizetype lastIndent = 0;
        FormNode root;
        bool haveRoot = false;
        while (row_ < lines_.size()) {
            const QString& raw = lines_[row_];
            col_ = 0;
            while (col_ < raw.size() && raw[col_] == QLatin1Char(' '))
                ++col_;
            // Applies even to a line that holds nothing else but blanks.
            if (col_ < raw.size() && raw[col_] == QLatin1Char('\t'))
                fail(QStringLiteral("tabs are not allowed for indentation"));
            if (col_ >= raw.size() || raw[col_] == QLatin1Char('#')) {
                ++row_;
                continue;
            }
            // Remembered now, since parseComponent moves row_ past the component, and past several
            // lines if it holds a list.
            const int line = row_ + 1;
            // A line that begins with "name=" continues the properties of the component above
            // it (long parameter definitions), indented deeper than that component.
            if (startsWithProperty()) {
                // Below a component indented by 2, a continuation needs at least 3 blanks. The
                // multiple-of-two rule does not apply to it, because that check comes later.
                if (!last || col_ <= lastIndent)
                    fail(QStringLiteral("property line without a component above it"));
                parseProperties(*last);
                continue;
            }
            if (col_ % 2 != 0)
                fail(QStringLiteral("indentation must be a multiple of two blanks"));
            const int depth = int(col_ / 2);
            lastIndent = col_;
            FormNode node = parseComponent();
            node.line = line;
            node.file = file_;
            if (depth == 0) {
                if (haveRoot)
                    failAt(line, QStringLiteral("a resource holds one top-level component"));
                root = std::move(node);
                haveRoot = true;
                stack = {&root};
                last = &root;
                continue;
            }
            if (!haveRoot)
                failAt(line, QStringLiteral("indented component without a parent"));
            // The stack holds one entry more than the depth of the previous component. After one
            // at depth 1 its size is 2, so depth 2 (a child) is fine and depth 3 fails.
            if (depth > stack.size())
                failAt(line, QStringLiteral("indented more than one level below its parent"));
            // Closes the components at this depth and deeper. With root, A and B open and a new
            // line at depth 1, the size goes from 3 to 1, root is the parent, and the pointers to
            // A and B are gone before root's list may reallocate.
            stack.resize(depth);
            FormNode* parent = stack.back();
            parent->children.append(std::move(node));
            // Taken after the append, as the address of the stored node, not of the moved-from
            // local.
            stack.append(&parent->children.back());
            last = stack.back();
        }
        if (!haveRoot)
            failAt(1, QStringLiteral("no component in resource"));
        return root;
    }

private:
    // Reports the cursor's line. failAt is for errors whose cause lies on a line the cursor may
    // have left.
    [[noreturn]] void fail(const QString& message) const { throw FormError(file_, row_ + 1, message); }
    [[noreturn]] void failAt(int line, const QString& message) const { throw FormError(file_, line, message); }

    const QString& current() const { return lines_[row_]; }
    bool atLineEnd() const { return col_ >= current().size(); }

    void skipBlanks()
    {
        while (!atLineEnd() && current()[col_].isSpace())
            ++col_;
        // A comment is recognised here, between tokens; a "#" inside a bare token is an ordinary
        // character, so "a#b" is one token.
        if (!atLineEnd() && current()[col_] == QLatin1Char('#'))
            col_ = current().size();
    }

    // Does not fail but returns an empty string when the cursor is on a delimiter or at the line
    // end; callers must check for that, or they would not advance.
    QString bareToken()
    {
        const qsizetype start = col_;
        while (!atLineEnd()) {
            const QChar c = current()[col_];
            if (c.isSpace() || c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(']') ||
                c == QLatin1Char(',') || c == QLatin1Char('"'))
                break;
            ++col_;
        }
        return current().mid(start, col_ - start);
    }

    // A string must close on its own line. Blanks, "=" and "#" inside it are plain text.
    QString quoted()
    {
        ++col_;  // opening quote
        QString out;
        while (true) {
            if (atLineEnd())
                fail(QStringLiteral("unterminated string"));
            const QChar c = current()[col_++];
            if (c == QLatin1Char('"'))
                return out;
            if (c == QLatin1Char('\\')) {
                if (atLineEnd())
                    fail(QStringLiteral("unterminated string"));
                // The character after a backslash is consumed here, so an escaped quote does not
                // end the string.
                const QChar e = current()[col_++];
                if (e == QLatin1Char('n'))
                    out += QLatin1Char('\n');
                else if (e == QLatin1Char('t'))
                    out += QLatin1Char('\t');
                else if (e == QLatin1Char('r'))
                    out += QLatin1Char('\r');
                else if (e == QLatin1Char('"') || e == QLatin1Char('\\'))
                    out += e;
                else
                    fail(QStringLiteral("unknown escape \\%1").arg(e));
                continue;
            }
            out += c;
        }
    }

    // A list may continue on the following lines until its closing bracket.
    QStringList list()
    {
        ++col_;  // opening bracket
        QStringList items;
        // A missing bracket shows up at the end of the text, so the error names the line where the
        // list began.
        const int openedAt = row_ + 1;
        while (true) {
            skipBlanks();
            if (atLineEnd()) {
                // Checked before the step, so that row_ stays a valid index for current().
                if (row_ + 1 >= lines_.size())
                    failAt(openedAt, QStringLiteral("list not closed"));
                ++row_;
                col_ = 0;
                continue;
            }
            const QChar c = current()[col_];
            if (c == QLatin1Char(']')) {
                ++col_;
                return items;
            }
            // Commas are skipped like blanks: [a b], [a, b] and [a,,b] all give two items.
            if (c == QLatin1Char(',')) {
                ++col_;
                continue;
            }
            if (c == QLatin1Char('"')) {
                items.append(quoted());
            } else {
                const QString t = bareToken();
                // Reached for "=" or "[", so lists cannot be nested.
                if (t.isEmpty())
                    fail(QStringLiteral("unexpected '%1' in list").arg(c));
                items.append(t);
            }
        }
    }

    FormValue value()
    {
        FormValue v;
        // "Name=" alone is an error; an empty text has to be written as Name="".
        if (atLineEnd() || current()[col_].isSpace())
            fail(QStringLiteral("missing value after '='"));
        const QChar c = current()[col_];
        if (c == QLatin1Char('"')) {
            v.kind = FormValue::Kind::String;
            v.text = quoted();
        } else if (c == QLatin1Char('[')) {
            v.kind = FormValue::Kind::List;
            v.items = list();
        } else {
            v.kind = FormValue::Kind::Token;
            v.text = bareToken();
            if (v.text.isEmpty())
                fail(QStringLiteral("unexpected '%1'").arg(c));
        }
        return v;
    }

    FormNode parseComponent()
    {
        FormNode node;
        node.type = bareToken();
        if (node.type.isEmpty())
            fail(QStringLiteral("component type expected"));
        skipBlanks();
        // The name is optional: a second token followed by "=" is already a property.
        if (!atLineEnd()) {
            // In "TPanel Width=5" the word is followed directly by "=", so the cursor goes back
            // and parseProperties reads it again. In "TPanel Box Width=5" the word "Box" becomes
            // the name.
            const qsizetype save = col_;
            const QString word = bareToken();
            if (!atLineEnd() && current()[col_] == QLatin1Char('=')) {
                col_ = save;
            } else {
                if (word.isEmpty())
                    fail(QStringLiteral("component name expected"));
                node.name = word;
            }
        }
        parseProperties(node);
        return node;
    }

    bool startsWithProperty()
    {
        // Pure lookahead: the column is restored, so the caller sees the line untouched.
        const qsizetype save = col_;
        const QString word = bareToken();
        const bool property = !word.isEmpty() && !atLineEnd() && current()[col_] == QLatin1Char('=');
        col_ = save;
        return property;
    }

    // The properties up to the end of the line (a list may run on over further lines).
    void parseProperties(FormNode& node)
    {
        while (true) {
            skipBlanks();
            if (atLineEnd())
                break;
            FormProperty p;
            // Noted before value(), which may move row_ down while reading a list. Further
            // properties may follow on the line of the closing bracket.
            p.line = row_ + 1;
            p.name = bareToken();
            if (p.name.isEmpty() || atLineEnd() || current()[col_] != QLatin1Char('='))
                fail(QStringLiteral("property expected (name=value)"));
            ++col_;
            p.value = value();
            // Also catches a repeat on a continuation line, since that adds to the same node;
            // letter case makes no difference.
            if (node.Find(p.name))
                failAt(p.line, QStringLiteral("property %1 given twice").arg(p.name));
            node.properties.append(std::move(p));
            // Rejects input such as A=1,B=2, where the bare token ends at the comma.
            if (!atLineEnd() && !current()[col_].isSpace())
                fail(QStringLiteral("blank expected after a value"));
        }
        // Steps past the finished line; the loop in Parse relies on this to advance.
        ++row_;
    }

    QString file_;
    QStringList lines_;
    int row_ = 0;
    qsizetype col_ = 0;
};

}  // namespace

FormNode ParseFormText(const QString& text, const QString& fileName)
{
    return Parser(text, fileName).Parse();
}

FormNode ParseFormFile(const QString& path)
{
    // The compiled-in resources cannot change while the program runs, and the screens and maps
    // are built from them again and again (a screen for every file opened, its map overlays for
    // every firmware): each is parsed once. The tree's lists are shared, so a copy is cheap.
    static QMutex lock;
    static QHash<QString, FormNode> parsed;
    // A leading ":" is Qt's notation for its resource system. Other paths are read afresh on each
    // call, as such files may change.
    const bool compiledIn = path.startsWith(QLatin1Char(':'));
    if (compiledIn) {
        QMutexLocker locked(&lock);
        const auto it = parsed.constFind(path);
        if (it != parsed.constEnd())
            return it.value();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FormError(path, 0, QStringLiteral("cannot read resource"));
    // The lock is not held while reading and parsing. Two threads may both parse a resource on
    // first use; the second insert then replaces an equal tree. A parse error throws before the
    // insert, so failures are not cached.
    FormNode node = ParseFormText(QString::fromUtf8(f.readAll()), path);
    if (compiledIn) {
        QMutexLocker locked(&lock);
        parsed.insert(path, node);
    }
    return node;
}

}  // namespace pravel
