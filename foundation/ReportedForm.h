#pragma once

// Factories of registry forms built from their resources.

#include "foundation/FormResource.h"
#include "foundation/Messages.h"

#include <QString>
#include <QWidget>

#include <exception>

namespace pravel {

// A new form; one that cannot be built from its resource is reported and not created, and the
// program goes on without it.
template <class Form>
QWidget* NewFormOrReport()
{
    try {
        return new Form;
    } catch (const FormError& e) {
        ShowExceptionMessage(QStringLiteral("%1 (%2, line %3)").arg(e.Message(), e.File()).arg(e.Line()));
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    }
    return nullptr;
}

}  // namespace pravel
