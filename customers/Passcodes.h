#pragma once

// Passcodes (entry passcodes, library passcodes, the passcode of a customer file) are compared
// without regard to letter case and are never stored in the clear: the stored value is a salted
// PBKDF2-SHA256 hash of the lower-cased passcode, "$pbkdf2-sha256$<rounds>$<salt>$<hash>". A
// stored value that is not such a hash is a clear passcode of an older database: it is accepted
// once and then replaced by its hash.

#include "platform/db/Database.h"

#include <QString>

namespace pravel {

inline constexpr int kPasscodeRounds = 20000;

QString HashPasscode(const QString& clear, int rounds = kPasscodeRounds);
bool IsPasscodeHash(const QString& stored);
// True when typed is the stored passcode (letter case ignored). An empty stored value matches
// only an empty entry. When stored is a clear passcode that matched, *upgrade receives the hash
// to store in its place.
bool PasscodeMatches(const QString& stored, const QString& typed, QString* upgrade = nullptr);

// Entry passcodes (table Log): the access level (Type) of the first record whose passcode is
// typed, or 0; idItem receives its Id_item. A matching clear passcode is hashed in place.
int FindEntryPasscode(db::Database& db, const QString& typed, int* idItem = nullptr);
void SetEntryPasscode(db::Database& db, int idItem, const QString& clear);
// A table of exactly three entry passcodes gains the operator's record (Id_item 4, Type 4) with
// the operator code; any other count stays as it is. True when the record was added.
bool AddOperatorPasscode(db::Database& db, const QString& operatorCode);

// Library passcodes (librarys.password).
bool LibraryHasPasscode(db::Database& db, int idLib);
bool CheckLibraryPasscode(db::Database& db, int idLib, const QString& typed);
void SetLibraryPasscode(db::Database& db, int idLib, const QString& clear);

// Hashes every clear passcode still stored in Log, librarys and customer.
void HashClearPasscodes(db::Database& db);

}  // namespace pravel
