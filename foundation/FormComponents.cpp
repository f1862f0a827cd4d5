/*
 * Attaches to a form's root object the list of components built for it, and reads that list back.
 * The list sits in a child QObject that is found by its object name, so writer and reader share
 * nothing but the root pointer.
 */
#include "foundation/FormComponents.h"

#include <QObject>

namespace pravel {

namespace {

const char* kRecordName = "_pravelDeclaredComponents";

// Lives as a hidden child of the form, so the record goes with the form.
class ComponentRecord : public QObject {
public:
    using QObject::QObject;
    QList<DeclaredComponent> components;
};

ComponentRecord* findRecord(const QObject* root)
{
    if (!root)
        return nullptr;
    for (QObject* child : root->children()) {
        if (child->objectName() == QLatin1String(kRecordName))
            return dynamic_cast<ComponentRecord*>(child);
    }
    return nullptr;
}

}  // namespace

QList<DeclaredComponent> DeclaredComponents(const QObject* root)
{
    const ComponentRecord* record = findRecord(root);
    return record ? record->components : QList<DeclaredComponent>();
}

void RecordDeclaredComponents(QObject* root, const QList<DeclaredComponent>& components)
{
    if (!root || components.isEmpty())
        return;
    ComponentRecord* record = findRecord(root);
    if (!record) {
        record = new ComponentRecord(root);
        record->setObjectName(QLatin1String(kRecordName));
    }
    // A second load into the same root extends the list, with the earlier entries first.
    record->components += components;
}

}  // namespace pravel
