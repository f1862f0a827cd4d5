#pragma once

// Errors of the data layer. Each carries a kind that callers map to their own messages, and a
// text that reads like the old engine's (a unique violation names its index, so a caller that
// looks for "UniqName" in the text finds it).

#include <QString>

#include <stdexcept>

namespace pravel::db {

enum class DbErrorKind {
    UniqueViolation,  // a unique index refused the row; Index() names it
    Locked,           // the record is locked by another session
    Busy,             // the database stayed locked by another connection past the busy time-out
    IoError,          // the file cannot be opened, read or written (a lost share, no permission)
    Damaged,          // the file is no database, or its pages do not hold together, or it is empty
                      // where a database was expected
    TooNew,           // the file's schema version is above what the caller knows: a newer program's
    ReadOnly,         // the database, or a working file beside it, may not be written
    DiskFull,         // a write found no room left on the disk
    RecordDeleted,    // the current record no longer exists
    State,            // the operation does not fit the data set's state
    Unknown,          // unknown table, field or identifier; malformed filter
    Sql,              // any other error of the database
};

class DbError : public std::runtime_error {
public:
    DbError(DbErrorKind kind, const QString& message, const QString& index = QString());

    DbErrorKind Kind() const { return kind_; }
    const QString& Message() const { return message_; }
    // The logical name of the unique index of a UniqueViolation.
    const QString& Index() const { return index_; }

private:
    DbErrorKind kind_;
    QString message_;
    QString index_;
};

}  // namespace pravel::db
