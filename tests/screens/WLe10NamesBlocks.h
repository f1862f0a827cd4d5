#pragma once

// Names blocks of the newest wireless panels as tests need them, in both layouts of the language
// tables.

#include "screens/WLe10Names.h"

#include <QByteArray>
#include <QList>

namespace pravel::test {

// A 16-byte name field, padded with blanks.
inline QByteArray NameField(const char* name)
{
    QByteArray f(name);
    f.append(QByteArray(wle10::kNameField - f.size(), ' '));
    return f;
}

// The old layout: the languages ENGLISH, HEBREW, RUSSIAN at 992 and the default sets UK, IL, RU
// at 1056; the link's language bytes from 5 on and the presence bytes of record 0 at 517 and 520.
inline QByteArray OldNamesBlock(const QList<int>& languageBytes, const QList<int>& presentLanguages = {0, 1, 2},
                                const QList<int>& presentSets = {0, 1, 2})
{
    QByteArray names(wle10::kNamesBlockSize, '\0');
    for (int i = 0; i < languageBytes.size(); ++i)
        names[5 + i] = char(languageBytes[i]);
    for (int i = 0; i < 3; ++i) {
        names[517 + i] = char(presentLanguages.value(i));
        names[520 + i] = char(presentSets.value(i));
    }
    const char* languages[] = {"ENGLISH", "HEBREW", "RUSSIAN"};
    const char* sets[] = {"UK", "IL", "RU"};
    for (int i = 0; i < 3; ++i) {
        names.replace(992 + 16 * i, 16, NameField(languages[i]));
        names.replace(1056 + 16 * i, 16, NameField(sets[i]));
    }
    return names;
}

// The new layout from byte 992: 0, L, the name text, NL and the language codes, ND and the
// default-set codes; the rest of the block 0xFF.
inline QByteArray NewNamesBlock(const QByteArray& text, const QByteArray& languageCodes, const QByteArray& setCodes)
{
    QByteArray names(wle10::kNamesBlockSize, char(0xFF));
    QByteArray table;
    table += char(0);
    table += char(text.size() & 0xFF);
    table += char(text.size() >> 8);
    table += text + char(languageCodes.size()) + languageCodes + char(setCodes.size()) + setCodes;
    names.replace(992, table.size(), table);
    return names;
}

}  // namespace pravel::test
