#pragma once

// Small operations that the screens and dialogs share: numbers spread in bit groups over the
// bytes of the derived-values block, the key filter of range texts, the re-check of a whole
// edit text through its own key filter, and the check of a pending parameter entry before a
// command runs.

#include <QChar>
#include <QString>

#include <functional>

class QLineEdit;
class QObject;
class QWidget;

namespace pravel {

class TDataInfo;

// --- bit groups ---------------------------------------------------------------------------------

// A value of up to 32 bits cut into groups of n bits: group 0 (the least significant n bits) in
// byte first, group 1 in byte first + 1 ... up to byte last, each group at bit shift of its byte.
// The other bits of those bytes are never changed. With write the value is stored, otherwise it
// is read back into value. Refused (false, nothing touched) when the groups do not fit a byte
// (n + shift > 8), the value (more than 32 bits) or the block's buffer.
bool TempBitField(TDataInfo* block, quint32& value, int n, int first, bool write, int shift, int last);
// The same on the derived-values block Temp of the customer data module.
bool TempBitField(quint32& value, int n, int first, bool write, int shift, int last);

// --- key filters ----------------------------------------------------------------------------------

// The key-press filter of an edit: it may set the typed character to 0 to refuse it.
using KeyPressHandler = std::function<void(QObject* sender, QChar& key)>;
// Gives the edit a key-press filter (replacing one it had); typed characters it refuses do not
// reach the edit.
void SetKeyPressHandler(QLineEdit* edit, KeyPressHandler handler);
KeyPressHandler KeyPressHandlerOf(QLineEdit* edit);

// Which items of a range text are spans: the parameter editors take only an item closed by "]"
// at its fifth character; the key filters of plain edits take every item of five or more.
enum class RangeSpans { ClosedByBracket, ByLength };

// True when the range text allows the key. Items of the range text are "[a-z]" spans and 'c'
// single characters, separated by ","; the item "','" stands for the comma. A span takes the
// characters from its second to its fourth. Characters are compared by their code, never by a
// locale's collation.
bool RangeTextAllows(QChar key, QStringView ranges, RangeSpans spans = RangeSpans::ClosedByBracket);

// Leaves the key alone when the range text allows it and sets it to 0 when not; on a refusal it
// tells the user which ranges are allowed and focuses the edit. Items of the range text are
// "[a-z]" ranges and 'c' single characters, separated by ","; characters are compared by their
// code. Control keys pass, and so does any key while the edit is full and nothing is selected.
void CheckRangeKey(QWidget* edit, QChar& key, const QString& ranges);

// True (and the edit focused) when the edit's own key filter refuses a character of its text;
// false when all pass, when the text is empty or "0", and for an edit without a filter.
bool ValidateMaskEdit(QLineEdit* edit);

// --- pending parameter entries ------------------------------------------------------------------

// What the parameter editors offer the commands that must not run over an invalid entry.
class PendingEntryCheck {
public:
    virtual ~PendingEntryCheck() = default;
    // True when the current entry is refused (the editor has told the user why).
    virtual bool ErrorCheck() = 0;
    // Puts the focus back on the refused entry.
    virtual void ErrSFocus() = 0;
};

// When the focused control is a parameter editor whose entry is refused, focuses the entry and
// returns true; otherwise false.
bool ParEditErrorFocus();

}  // namespace pravel
