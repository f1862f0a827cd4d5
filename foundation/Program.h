#pragma once

// Where the program lives and what happens to errors that reach the event loop.

#include <QString>

#include <exception>
#include <functional>

namespace pravel {

// The folder of the running program (without a trailing "/"); the shipped files and the
// site-wide settings lie there. Tests point it at a folder of their own.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);
// A file beside the program.
QString ProgramFile(const QString& name);

// What an error that escaped an event handler means for the program: most are shown and the
// program goes on; the database folder that can no longer be reached, and a record that another
// workstation deleted, have rules of their own.
enum class FailureKind { General, DatabaseUnreachable, RecordDeleted };
FailureKind FailureKindOf(const std::exception& error);

// An error that escaped an event handler. The default shows it and lets the program go on;
// the main window installs its own rules (for instance for a lost server).
using ExceptionHandler = std::function<void(const QString& message, FailureKind kind)>;
void SetApplicationExceptionHandler(ExceptionHandler handler);
void HandleApplicationException(const QString& message, FailureKind kind = FailureKind::General);
void HandleApplicationException(const std::exception& error);

}  // namespace pravel
