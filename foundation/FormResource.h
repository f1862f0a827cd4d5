#pragma once

// The text form of our form and parameter-map resources: one component a line, children
// indented by two spaces, "Type Name key=value ...". A value is a bare token, a "quoted string"
// (with \" \\ \n \t) or a list [ "a", b ] that may span lines. A line that begins with
// "name=" and is indented deeper than the component above continues that component's
// properties. "#" starts a comment where a token could start. Declaration order is kept.

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace pravel {

// A loader failure, always naming the resource and the line.
class FormError : public std::runtime_error {
public:
    FormError(const QString& file, int line, const QString& message);
    const QString& File() const { return file_; }
    int Line() const { return line_; }
    const QString& Message() const { return message_; }

private:
    QString file_;
    int line_;
    QString message_;
};

struct FormValue {
    enum class Kind { Token, String, List };
    Kind kind = Kind::Token;
    QString text;       // token or string
    QStringList items;  // list

    bool IsList() const { return kind == Kind::List; }
};

struct FormProperty {
    QString name;
    FormValue value;
    int line = 0;
};

struct FormNode {
    QString type;
    QString name;  // may be empty: an unnamed component
    QList<FormProperty> properties;
    QList<FormNode> children;
    QString file;
    int line = 0;

    const FormProperty* Find(const QString& property) const;  // letter case ignored
};

// Parses a whole resource; it must hold exactly one top-level component.
FormNode ParseFormText(const QString& text, const QString& fileName);
// Reads and parses a resource file (":/forms/x.form" or a path).
FormNode ParseFormFile(const QString& path);

}  // namespace pravel
