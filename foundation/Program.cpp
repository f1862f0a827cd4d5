/*
 * Resolves paths beside the program and routes escaped errors to one replaceable handler. The
 * exception overload works out a text and a kind, then goes through the message overload, which
 * falls back to a plain message when no handler is installed.
 */
#include "foundation/Program.h"

#include "foundation/Messages.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>
#include <QDir>

namespace pravel {

namespace {
QString g_programFolder;
ExceptionHandler g_exceptionHandler;
}  // namespace

QString ProgramFolder()
{
    // Setting an empty folder brings the executable's own folder back.
    if (!g_programFolder.isEmpty())
        return g_programFolder;
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString& folder)
{
    g_programFolder = QDir::cleanPath(folder);
}

QString ProgramFile(const QString& name)
{
    return QDir(ProgramFolder()).filePath(name);
}

void SetApplicationExceptionHandler(ExceptionHandler handler)
{
    g_exceptionHandler = std::move(handler);
}

FailureKind FailureKindOf(const std::exception& error)
{
    // Other database kinds, like errors from elsewhere, count as General.
    if (const auto* db = dynamic_cast<const db::DbError*>(&error)) {
        switch (db->Kind()) {
        case db::DbErrorKind::IoError:
        case db::DbErrorKind::Damaged: return FailureKind::DatabaseUnreachable;
        case db::DbErrorKind::RecordDeleted: return FailureKind::RecordDeleted;
        default: break;
        }
    }
    return FailureKind::General;
}

void HandleApplicationException(const QString& message, FailureKind kind)
{
    if (g_exceptionHandler)
        g_exceptionHandler(message, kind);
    else
        ShowExceptionMessage(message);
}

void HandleApplicationException(const std::exception& error)
{
    const auto* db = dynamic_cast<const db::DbError*>(&error);
    // Database errors carry their text as a QString; other texts are read as UTF-8.
    HandleApplicationException(db ? db->Message() : QString::fromUtf8(error.what()), FailureKindOf(error));
}

}  // namespace pravel
