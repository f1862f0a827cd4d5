#pragma once

// The translation form: it knows every form that has texts to translate and applies the
// alternative or the default texts to them. The collecting and the language file come with the
// translation utility; the form registry and the main window already talk to it through this
// interface.

#include "foundation/Services.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace pravel {

class TspeLang : public QWidget, public TranslationServices {
    Q_OBJECT
public:
    explicit TspeLang(QWidget* parent = nullptr);
    ~TspeLang() override;

    int RegisterFormTexts(const QString& name, QWidget* form, bool collect) override;
    void LangChgChange(const QString& index, bool note) override;

    // Names of the forms in the translation tree, in their order.
    const QStringList& FormNames() const { return names_; }

private:
    void ApplyTo(int index, bool alternative);

    QStringList names_;
    QList<QPointer<QWidget>> forms_;
};

extern TspeLang* speLang;

}  // namespace pravel
