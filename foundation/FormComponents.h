#pragma once

// What the form loader remembers of every form it built: its components in declaration order,
// each with the class it was declared as. Qt objects do not tell a menu item from an action or a
// page from a panel, and the order of a form's children changes as layouts and pages take them;
// the translation walks this record instead. A caption label that a form layout makes from a
// control's Label= counts as a label declared just before that control.

#include <QList>
#include <QPointer>
#include <QString>

class QObject;

namespace pravel {

struct DeclaredComponent {
    QPointer<QObject> object;
    QString className;  // as the resource declares it ("TMenuItem", "TTabSheet" ...)
};

// The components of a form in declaration order (destroyed ones come out as null pointers); an
// empty list for anything the loader did not build.
QList<DeclaredComponent> DeclaredComponents(const QObject* root);

// Appends the components of one load to the record of root.
void RecordDeclaredComponents(QObject* root, const QList<DeclaredComponent>& components);

// Set on a menu item that follows an action (Action=): the item then shows the action's texts.
inline constexpr const char* kBoundActionProperty = "pravelBoundAction";

}  // namespace pravel
