/*
 * Keeps a cursor over one table or over a read-only query: opening reads just the ordered row ids,
 * and field values are fetched in pages around the current position when something asks for them.
 * A Field stores no value and asks its owner, which answers from the edit buffer while editing,
 * from the running scan inside ForEachRecord, and otherwise from the page cache. Edit or Append
 * fills the buffer, SetValue changes it, and Post writes it or Cancel drops it; moving the cursor
 * settles a pending edit first. Filter, master link and sort order are combined into the SQL that
 * loads the row ids, so a change to one of them means loading the ids again and placing the cursor
 * anew. Listeners hear of changes through stateChanged and dataChanged, where a null field means
 * the whole record.
 */
#include "platform/db/DataSet.h"

#include "platform/db/RecordLocks.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <QTextBoundaryFinder>

namespace pravel::db {

namespace {

// fillCache empties the whole cache once it holds more than this many records, so it can pass the
// limit by one page before it is cleared.
constexpr int kCacheLimit = 4096;
// A page is the half-open range from around - 16 to around + 48: position 100 reads positions 84
// to 147, 64 rows, while position 10 is cut at the start and reads 0 to 57.
constexpr int kPageBefore = 16;
constexpr int kPageAfter = 48;

// The first n characters of text. A character outside the basic plane counts once, and a
// character made of several (a letter and its accents, an emoji sequence) is never cut in two.
QString leftCharacters(const QString& text, int n)
{
    // Counts in code points but moves in UTF-16 units: a surrogate pair advances end by two and
    // count by one.
    qsizetype end = 0;
    for (int count = 0; end < text.size() && count < n; ++count)
        end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
    if (end >= text.size())
        return text;
    // The count may have stopped inside a cluster. For "e" followed by a combining accent and n =
    // 1, end is 1, which is no boundary, so it goes back to 0 and the result is empty rather than
    // a bare "e". The qMax covers the -1 that Qt returns when there is no earlier boundary.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(end);
    if (!characters.isAtBoundary())
        end = qMax<qsizetype>(0, characters.toPreviousBoundary());
    return text.left(end);
}

DbError notEditing()
{
    return DbError(DbErrorKind::State, QStringLiteral("Dataset not in edit or insert mode."));
}

// Derives the field type from words inside the declared type, and the first match wins, so the
// order of the tests matters. "VARCHAR(40)" gives String with size 40, an empty declaration gives
// Blob, and a type no test knows, such as "DATE", gives String. A size is reported for text types
// alone; 0 means no limit.
FieldType typeOfDeclared(const QString& declared, int& size)
{
    const QString t = declared.toUpper();
    size = 0;
    // Matches a single number in brackets, so "(40)" matches and "(10,2)" does not.
    static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const QRegularExpressionMatch m = sizeRe.match(t);
    if (t.contains(QLatin1String("BOOL")))
        return FieldType::Boolean;
    if (t.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")) ||
        t.contains(QLatin1String("MEMO"))) {
        if (m.hasMatch())
            size = m.captured(1).toInt();
        return FieldType::String;
    }
    if (t.contains(QLatin1String("BLOB")) || t.isEmpty())
        return FieldType::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")) ||
        t.contains(QLatin1String("NUM")) || t.contains(QLatin1String("DEC")))
        return FieldType::Float;
    return FieldType::String;
}

// --- filter expressions -------------------------------------------------------------------

struct Token {
    // End is the default kind, so a freshly reset token already means that the text is used up.
    enum Kind { End, Name, Number, Text, Op, Open, Close } kind = End;
    QString text;
};

// Recursive-descent parser with one token of look-ahead that turns a filter into SQL. Constants
// never enter the SQL text: each becomes a "?" and its value goes to the bind list. Field names
// pass through the column callback, which can refuse them by throwing.
class FilterParser {
public:
    FilterParser(const QString& text, std::function<QString(const QString&)> column)
        : text_(text), column_(std::move(column))
    {
        // Loads the first token, since the parsing methods expect tok_ to be filled when they
        // start. A bad first character therefore throws from the constructor.
        advance();
    }

    // Appends to binds in the order of the "?" marks. Age >= 18 and not (Name = 'Bo') becomes
    // ((Age >= ?) AND (NOT (Name = ?))) with the binds 18 and "Bo".
    QString Parse(QVariantList& binds)
    {
        binds_ = &binds;
        QString sql = expr();
        // Text left over after a complete expression, such as a surplus closing bracket, is an
        // error and is not ignored.
        if (tok_.kind != Token::End)
            fail();
        return sql;
    }

private:
    [[noreturn]] void fail() const
    {
        throw DbError(DbErrorKind::Unknown, QStringLiteral("Filter expression incorrectly formatted: %1").arg(text_));
    }

    bool isWord(const char* w) const
    {
        // Keywords are recognised among Name tokens alone, so the constant 'and' in single quotes
        // is never taken for the operator.
        return tok_.kind == Token::Name && tok_.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    // Reads the next token into tok_ and leaves pos_ just behind it. At the end of the text the
    // token stays End, however often this is called.
    void advance()
    {
        while (pos_ < text_.size() && text_[pos_].isSpace())
            ++pos_;
        tok_ = Token();
        if (pos_ >= text_.size())
            return;
        const QChar c = text_[pos_];
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = pos_;
            while (pos_ < text_.size() && (text_[pos_].isLetterOrNumber() || text_[pos_] == QLatin1Char('_')))
                ++pos_;
            tok_ = {Token::Name, text_.mid(start, pos_ - start)};
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && pos_ + 1 < text_.size() &&
                                   text_[pos_ + 1].isDigit())) {
            // A minus sign or point starts a number only when a digit follows. The loop takes any
            // run of digits and points, so "1.2.3" is one token here and is refused when factor
            // converts it.
            const qsizetype start = pos_++;
            while (pos_ < text_.size() && (text_[pos_].isDigit() || text_[pos_] == QLatin1Char('.')))
                ++pos_;
            tok_ = {Token::Number, text_.mid(start, pos_ - start)};
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // 'text' is a constant, "name" a field name that needs quoting.
            QString s;
            ++pos_;
            for (;;) {
                if (pos_ >= text_.size())
                    fail();
                // A doubled quote stands for one quote character: 'O''Brien' yields O'Brien. Text
                // that ends before the closing quote is an error.
                if (text_[pos_] == c) {
                    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == c) {
                        s += c;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                s += text_[pos_++];
            }
            tok_ = {c == QLatin1Char('"') ? Token::Name : Token::Text, s};
        } else if (c == QLatin1Char('(')) {
            ++pos_;
            tok_ = {Token::Open, QStringLiteral("(")};
        } else if (c == QLatin1Char(')')) {
            ++pos_;
            tok_ = {Token::Close, QStringLiteral(")")};
        } else {
            // The two-character operators come first; otherwise "<=" would be read as "<" with a
            // stray "=" behind it. "!=" is turned into "<>", so factor has one spelling of
            // inequality to test.
            static const char* const ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
            for (const char* op : ops) {
                const QLatin1String o(op);
                if (QStringView(text_).mid(pos_).startsWith(o)) {
                    pos_ += o.size();
                    tok_ = {Token::Op, o == QLatin1String("!=") ? QStringLiteral("<>") : QString(o)};
                    return;
                }
            }
            fail();
        }
    }

    // Lowest precedence: OR joins whole AND terms, grouped from the left, so a or b or c gives ((a
    // OR b) OR c).
    QString expr()
    {
        QString sql = term();
        while (isWord("or")) {
            advance();
            // Both operands go into one arg call, which fills the two places in a single pass; a
            // percent sign inside the first operand is then not mistaken for a placeholder.
            sql = QStringLiteral("(%1 OR %2)").arg(sql, term());
        }
        return sql;
    }

    QString term()
    {
        QString sql = factor();
        while (isWord("and")) {
            advance();
            sql = QStringLiteral("(%1 AND %2)").arg(sql, factor());
        }
        return sql;
    }

    // Parses a NOT, a bracketed expression or one comparison. NOT applies to the next factor
    // alone: not a = 1 and b = 2 gives ((NOT (a = ?)) AND (b = ?)). Each comparison comes back in
    // brackets, so the result can be joined to other conditions without changing its meaning.
    QString factor()
    {
        if (isWord("not")) {
            advance();
            return QStringLiteral("(NOT %1)").arg(factor());
        }
        if (tok_.kind == Token::Open) {
            advance();
            QString sql = expr();
            if (tok_.kind != Token::Close)
                fail();
            advance();
            return sql;
        }
        if (tok_.kind != Token::Name)
            fail();
        // The name has to be resolved before advance replaces the token that holds it.
        const QString column = column_(tok_.text);
        advance();
        if (isWord("is")) {
            advance();
            bool negate = false;
            if (isWord("not")) {
                negate = true;
                advance();
            }
            if (!isWord("null"))
                fail();
            advance();
            return QStringLiteral("(%1 IS %2NULL)").arg(column, negate ? QStringLiteral("NOT ") : QString());
        }
        if (tok_.kind != Token::Op)
            fail();
        // Copied, because advance overwrites the token before the operator is used.
        const QString op = tok_.text;
        advance();
        QVariant value;
        if (tok_.kind == Token::Number) {
            bool ok = false;
            // A number with a point is bound as a double, any other as a 64-bit integer. One too
            // large for 64 bits fails the conversion and so the whole filter.
            if (tok_.text.contains(QLatin1Char('.')))
                value = tok_.text.toDouble(&ok);
            else
                value = tok_.text.toLongLong(&ok);
            if (!ok)
                fail();
        } else if (tok_.kind == Token::Text) {
            value = tok_.text;
        } else if (isWord("true") || isWord("false")) {
            // Bound as 1 or 0, the form in which toStorage writes Boolean fields.
            value = isWord("true") ? 1 : 0;
        } else if (isWord("null")) {
            // In SQL a comparison with NULL is never true, so "= null" and "<> null" are rewritten
            // as IS NULL and IS NOT NULL and need no bind. The other operators have no meaning
            // with null and are refused.
            advance();
            if (op == QLatin1String("="))
                return QStringLiteral("(%1 IS NULL)").arg(column);
            if (op == QLatin1String("<>"))
                return QStringLiteral("(%1 IS NOT NULL)").arg(column);
            fail();
        } else {
            fail();
        }
        advance();
        // The value is appended just as its "?" is written, which keeps binds and marks in the
        // same order.
        binds_->append(value);
        return QStringLiteral("(%1 %2 ?)").arg(column, op);
    }

    // The whole filter is kept because the error message quotes it.
    QString text_;
    std::function<QString(const QString&)> column_;
    qsizetype pos_ = 0;
    Token tok_;
    // Borrowed from the caller of Parse, and null until Parse is called.
    QVariantList* binds_ = nullptr;
};

}  // namespace

// --- Field ------------------------------------------------------------------------------------

bool Field::IsNull() const
{
    return Value().isNull();
}

QVariant Field::Value() const
{
    // Read from the owner at every call, so the result follows the cursor and, during an edit, the
    // unsaved value.
    return owner_->fieldValue(index_);
}

// Null gives a null string. Booleans read "True" or "False" in every language, and Blob bytes are
// taken as UTF-8.
QString Field::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QString();
    switch (type_) {
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

int Field::AsInteger() const
{
    // Shares the null and Float rules of AsLargeInt and then narrows the result to int.
    return int(AsLargeInt());
}

qint64 Field::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    // A Float is cut toward zero, so 2.7 gives 2; QVariant's own conversion would round it to 3.
    if (type_ == FieldType::Float)
        return qint64(v.toDouble());
    return v.toLongLong();
}

double Field::AsFloat() const
{
    return Value().toDouble();
}

bool Field::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    // Text counts as true only when it is "true" in any case or "1". QVariant alone would also
    // take other text, such as "yes", for true.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
    }
    return v.toBool();
}

QByteArray Field::AsBytes() const
{
    const QVariant v = Value();
    // Text is encoded as UTF-8, the counterpart of AsString decoding a Blob from UTF-8.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

void Field::SetValue(const QVariant& value)
{
    // Goes through the owner so that the state check, the conversion and the change signal apply
    // to every write.
    owner_->setFieldValue(*this, value);
}

QString Field::DisplayText() const
{
    // A display callback that throws a standard exception does not disturb the caller; the plain
    // text is shown instead.
    if (OnGetText) {
        try {
            return OnGetText(*this);
        } catch (const std::exception&) {
        }
    }
    return AsString();
}

// --- DataSet ----------------------------------------------------------------------------------

DataSet::DataSet(Database& db, QObject* parent) : QObject(parent), db_(db) {}

DataSet::~DataSet()
{
    // Listeners must not be called with an object that is being destroyed. Close still runs its
    // BeforeClose callback, and an exception from there must not leave the destructor, hence the
    // catch.
    blockSignals(true);
    try {
        Close();
    } catch (const std::exception&) {
    }
}

void DataSet::SetTableName(const QString& table)
{
    table_ = table;
}

// The names are checked before query_ is assigned, so a refused name leaves the previous query in
// place. A query is read-only because Post and Delete write to a table by rowid.
void DataSet::SetQuery(const QuerySource& query)
{
    for (const QueryColumn& c : query.columns)
        Database::Identifier(c.name);  // field names are plain names
    query_ = query;
    if (IsQuery())
        readOnly_ = true;
}

// Takes effect at the next Open, which places calculated fields behind the stored ones.
void DataSet::AddCalcField(const QString& name, FieldType type, CalcFunction calc)
{
    calcDefs_.append({name, type, std::move(calc)});
}

QString DataSet::sourceSql() const
{
    return IsQuery() ? query_.from : Database::Identifier(table_);
}

// The expression that identifies a row. Its value is read as a 64-bit integer, and RowId uses 0
// for "no record".
QString DataSet::keySql() const
{
    return IsQuery() ? query_.key : QStringLiteral("rowid");
}

// Expects the spelling canonicalColumn returns, since query columns are compared with case. A
// query column becomes its expression, any other name a checked identifier.
QString DataSet::columnSql(const QString& canonical) const
{
    if (IsQuery()) {
        for (const QueryColumn& c : query_.columns)
            if (c.name == canonical)
                return c.expression;
    }
    return Database::Identifier(canonical);
}

// An empty list means every column but the case-blind key columns. Otherwise the list also sets
// the order of the fields.
void DataSet::SetColumns(const QStringList& columns)
{
    wantedColumns_ = columns;
}

void DataSet::SetOrderBy(const QString& fields)
{
    // "Name; City" becomes "Name" and "City". The spelling is matched to the real columns in Open.
    orderFields_ = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& f : orderFields_)
        f = f.trimmed();
}

void DataSet::SetFilter(const QString& filter)
{
    // The filter is parsed when the row ids are loaded, so a malformed one raises its error from
    // Refresh or Open, and not here while filtering is off.
    filter_ = filter;
    if (Active() && filtered_)
        Refresh();
}

void DataSet::SetFiltered(bool filtered)
{
    if (filtered_ == filtered)
        return;
    filtered_ = filtered;
    if (Active())
        Refresh();
}

// Replaces any earlier link by dropping all connections to the old master. The master's value is
// first read in Open and afterwards in masterMoved.
void DataSet::SetMasterSource(DataSet* master, const QString& masterField, const QString& detailField)
{
    if (master_)
        disconnect(master_, nullptr, this, nullptr);
    master_ = master;
    masterField_ = masterField;
    detailField_ = detailField;
    if (master_) {
        // A non-null field means a single value being edited in the master. Those signals are
        // skipped, so the detail rows stay put until the master posts or moves.
        connect(master_, &DataSet::dataChanged, this, [this](Field* field) {
            if (!field)
                masterMoved();
        });
        // Closing the master sends stateChanged but no dataChanged, so without this the detail
        // rows would outlive it.
        connect(master_, &DataSet::stateChanged, this, [this](DataSetState) { masterMoved(); });
    }
}

// Finds a column without regard to case and returns it as the table spells it. Later exact
// comparisons rely on that spelling. Key columns are found too, although they are not fields by
// default.
QString DataSet::canonicalColumn(const QString& name) const
{
    for (const QString& c : tableColumns_)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    throw DbError(DbErrorKind::Unknown,
                  QStringLiteral("Field '%1' not found in table '%2'.").arg(name, IsQuery() ? QStringLiteral("query") : table_));
}

// Reads the columns, builds the fields, then loads the row ids. The state changes only after all
// of that has worked, so an exception on the way leaves the data set inactive. Calling it on an
// open data set does nothing and runs no callbacks.
void DataSet::Open()
{
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    QList<ColumnInfo> columns;
    if (IsQuery()) {
        for (const QueryColumn& c : query_.columns)
            columns.append({c.name, c.declaredType, false});
    } else {
        Database::Identifier(table_);  // refuses anything but a plain name
        columns = db_.Columns(table_);
        if (columns.isEmpty())
            throw DbError(DbErrorKind::Unknown, QStringLiteral("Table '%1' does not exist.").arg(table_));
    }
    tableColumns_.clear();
    for (const ColumnInfo& c : columns)
        tableColumns_.append(c.name);
    // Pairs each column with the one named like it plus the key suffix. Such a key column is used
    // for sorting and searching and is hidden from the fields; a column with the suffix but no
    // partner stays an ordinary field.
    keyColumns_.clear();
    QSet<QString> keys;
    for (const QString& c : std::as_const(tableColumns_)) {
        if (!c.endsWith(QLatin1String(kCaseBlindKeySuffix), Qt::CaseInsensitive))
            continue;
        const QString base = c.chopped(int(qstrlen(kCaseBlindKeySuffix)));
        for (const QString& other : std::as_const(tableColumns_)) {
            if (other.compare(base, Qt::CaseInsensitive) == 0) {
                keyColumns_.insert(other, c);
                keys.insert(c);
            }
        }
    }

    // The Field objects of the previous opening are destroyed here and not in Close, so a Field
    // pointer stays valid after closing but not after reopening.
    fields_.clear();
    fieldPtrs_.clear();
    const auto addField = [this](const ColumnInfo& c) {
        auto f = std::make_unique<Field>();
        f->owner_ = this;
        // The index is the field's place in fieldPtrs_ and, for a stored field, also in the value
        // lists, so fields have to be added in the order in which columnList selects them.
        f->index_ = int(fields_.size());
        f->name_ = c.name;
        f->type_ = typeOfDeclared(c.declaredType, f->size_);
        fieldPtrs_.append(f.get());
        fields_.push_back(std::move(f));
    };
    if (wantedColumns_.isEmpty()) {
        for (const ColumnInfo& c : columns) {
            if (!keys.contains(c.name))
                addField(c);
        }
    } else {
        // A key column named here does become a field, and an unknown name throws.
        for (const QString& w : wantedColumns_) {
            const QString name = canonicalColumn(w);
            for (const ColumnInfo& c : columns)
                if (c.name == name)
                    addField(c);
        }
    }
    // Marks the border between the two kinds of field: indexes below it have a column in the
    // SELECT, those from it on are calculated. Stored fields must therefore all be added before
    // this line.
    realFields_ = int(fields_.size());
    for (const CalcDef& d : calcDefs_) {
        auto f = std::make_unique<Field>();
        f->owner_ = this;
        f->index_ = int(fields_.size());
        f->name_ = d.name;
        f->type_ = d.type;
        f->calc_ = d.calc;
        fieldPtrs_.append(f.get());
        fields_.push_back(std::move(f));
    }
    // Post and orderClause look these names up exactly, so they are brought to the table's
    // spelling.
    for (QString& f : orderFields_)
        f = canonicalColumn(f);
    // Has to come before loadRowIds, whose WHERE clause binds this value. A closed master or a
    // missing field gives null, and with it no rows.
    if (master_)
        masterValue_ = master_->Active() && master_->FindField(masterField_) ? master_->Value(masterField_) : QVariant();

    loadRowIds();
    invalidateCache();
    index_ = rowIds_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = rowIds_.isEmpty();
    state_ = DataSetState::Browse;
    emit stateChanged(state_);
    // AfterOpen runs between the state signal and the record signal, with the cursor already on
    // the first row.
    if (AfterOpen)
        AfterOpen(*this);
    moved();
}

// A pending edit is dropped without being posted and without AfterCancel. An exception from
// BeforeClose leaves the data set open.
void DataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        releaseEditLock();
        edit_.clear();
    }
    ReleaseRecordLocks();
    rowIds_.clear();
    positions_.clear();
    invalidateCache();
    index_ = -1;
    eof_ = bof_ = true;
    state_ = DataSetState::Inactive;
    emit stateChanged(state_);
}

// Builds the condition that decides which rows belong to the data set. The filter's binds go in
// before the master's, matching the order of the "?" marks. A clause without conditions is empty.
DataSet::Where DataSet::baseWhere() const
{
    Where w;
    QStringList parts;
    if (filtered_ && !filter_.trimmed().isEmpty()) {
        FilterParser p(filter_, [this](const QString& name) { return columnSql(canonicalColumn(name)); });
        parts.append(p.Parse(w.binds));
    }
    if (master_) {
        // A master without a value has no detail rows: the condition 0 is false for each of them.
        if (masterValue_.isNull()) {
            parts.append(QStringLiteral("0"));
        } else {
            parts.append(QStringLiteral("%1 = ?").arg(columnSql(canonicalColumn(detailField_))));
            w.binds.append(masterValue_);
        }
    }
    // Locate cuts this seven-character prefix off again, so the two must change together.
    if (!parts.isEmpty())
        w.sql = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return w;
}

// Sorts by the case-blind key column where a field has one. The row key comes last and decides
// ties, so two queries over unchanged data give the same order, which ForEachRecord relies on.
QString DataSet::orderClause() const
{
    QStringList parts;
    for (const QString& f : orderFields_) {
        const QString key = keyColumnOf(f);
        parts.append(columnSql(key.isEmpty() ? f : key));
    }
    parts.append(keySql());
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString DataSet::columnList() const
{
    QStringList parts;
    for (int i = 0; i < realFields_; ++i)
        parts.append(columnSql(fieldPtrs_[i]->name_));
    return parts.join(QStringLiteral(", "));
}

// Loads keys only, in display order. The query runs before the old list is cleared, so a failed
// one leaves that list intact. Callers must set index_ afterwards, as the old position may no
// longer fit.
void DataSet::loadRowIds()
{
    const Where w = baseWhere();
    QSqlQuery q = db_.Exec(QStringLiteral("SELECT %1 FROM %2%3%4").arg(keySql(), sourceSql(), w.sql, orderClause()),
                           w.binds);
    rowIds_.clear();
    while (q.next())
        rowIds_.append(q.value(0).toLongLong());
    // Derived from rowIds_, so it is emptied and built again by the next lookup.
    positions_.clear();
}

void DataSet::invalidateCache() const
{
    cache_.clear();
}

// Goes to the database past the cache, so Edit starts from the values stored now. Returns false
// and leaves values alone when the row is gone.
bool DataSet::readRow(qint64 rowId, QVariantList& values) const
{
    QSqlQuery q =
        db_.Exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(columnList(), sourceSql(), keySql()), {rowId});
    if (!q.next())
        return false;
    values.clear();
    for (int i = 0; i < realFields_; ++i)
        values.append(fromStorage(*fieldPtrs_[i], q.value(i)));
    return true;
}

void DataSet::fillCache(int around) const
{
    // Done before the page is read, so the rows about to be fetched are not thrown away with the
    // old ones.
    if (cache_.size() > kCacheLimit)
        cache_.clear();
    const int from = qMax(0, around - kPageBefore);
    const int to = qMin(int(rowIds_.size()), around + kPageAfter);
    QVariantList ids;
    QStringList marks;
    // Only rows not yet cached are asked for, so stepping through neighbouring records does not
    // read them again.
    for (int i = from; i < to; ++i) {
        if (!cache_.contains(rowIds_[i])) {
            ids.append(rowIds_[i]);
            marks.append(QStringLiteral("?"));
        }
    }
    if (ids.isEmpty())
        return;
    QSqlQuery q = const_cast<Database&>(db_).Exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
                                                      .arg(keySql(), columnList(), sourceSql(), marks.join(',')),
                                                  ids);
    // IN returns the rows in no promised order, so each is filed under its key. The key is column
    // 0, which shifts the field values by one.
    while (q.next()) {
        QVariantList values;
        for (int i = 0; i < realFields_; ++i)
            values.append(fromStorage(*fieldPtrs_[i], q.value(i + 1)));
        cache_.insert(q.value(0).toLongLong(), values);
    }
}

// Returns the stored values of the current record, loading its page if needed. The reference
// points into the cache or the running scan, so it must not be kept across a move or another load.
const QVariantList& DataSet::currentValues() const
{
    static const QVariantList none;
    if (scanValues_)
        return *scanValues_;
    if (index_ < 0 || index_ >= rowIds_.size())
        return none;
    const qint64 id = rowIds_[index_];
    auto it = cache_.constFind(id);
    if (it == cache_.cend()) {
        fillCache(index_);
        it = cache_.constFind(id);
        if (it == cache_.cend()) {
            // Deleted by another connection since the rows were read: an empty record.
            QVariantList empty;
            // The empty record is cached as well; otherwise each field read would query the
            // missing row again.
            for (int i = 0; i < realFields_; ++i)
                empty.append(QVariant());
            it = cache_.insert(id, empty);
        }
    }
    return it.value();
}

QVariant DataSet::fieldValue(int index) const
{
    // Calculated fields run their function at each read, and nothing is cached. Without a current
    // record they give null, except during an insert, where the function can work on the edit
    // buffer.
    if (index >= realFields_) {
        const Field* f = fieldPtrs_.value(index);
        if (!f || !f->calc_ || state_ == DataSetState::Inactive || (state_ == DataSetState::Browse && index_ < 0))
            return QVariant();
        return f->calc_(*this);
    }
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return edit_.value(index);
    return currentValues().value(index);
}

// Visits the rows with one query instead of page by page, setting the cursor for each so that
// field reads, RecNo and bookmarks work inside the callback. A pending edit is settled first.
// Afterwards the cursor stands on the last record with eof_ set.
void DataSet::ForEachRecord(const std::function<void()>& onRecord)
{
    checkBrowseMode();
    if (rowIds_.isEmpty()) {
        First();
        return;
    }
    const Where w = baseWhere();
    QSqlQuery q = db_.Exec(
        QStringLiteral("SELECT %1, %2 FROM %3%4%5").arg(keySql(), columnList(), sourceSql(), w.sql, orderClause()),
        w.binds);
    // Runs on a normal end and on an exception from the callback alike, so scanValues_ is not left
    // pointing at the local list. It sets the cursor without sending a signal.
    struct Done {
        DataSet& ds;
        ~Done()
        {
            ds.scanValues_ = nullptr;
            ds.index_ = int(ds.rowIds_.size()) - 1;
            ds.eof_ = true;
            ds.bof_ = ds.rowIds_.isEmpty();
        }
    } done{*this};
    QVariantList values;
    int next = 0;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        // The query sees the rows in the order of the row ids read at opening; a row another
        // connection added since is not part of this data set.
        int position = next < rowIds_.size() && rowIds_[next] == id ? next : int(rowIds_.indexOf(id, next));
        // With the row ids 5, 8, 9 and row 8 deleted since, reading 9 while next is 1 finds
        // position 2, and the gap is passed over. An unknown id 7 gives -1 and is skipped.
        if (position < 0)
            continue;
        values.clear();
        for (int i = 0; i < realFields_; ++i)
            values.append(fromStorage(*fieldPtrs_[i], q.value(i + 1)));
        index_ = position;
        bof_ = position == 0;
        eof_ = false;
        scanValues_ = &values;
        moved();
        onRecord();
        // Counts on from position and not from index_, which the callback may have changed.
        next = position + 1;
    }
}

// Brings a database value to the field's type. SQLite may hold another type than the one declared,
// so text in a Boolean or Blob column and a double in an Integer column are handled here. Null
// stays null for all types.
QVariant DataSet::fromStorage(const Field& field, const QVariant& value) const
{
    if (value.isNull())
        return QVariant();
    switch (field.type_) {
    case FieldType::Boolean:
        if (value.typeId() == QMetaType::QString)
            return QVariant(value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                            value.toString() == QLatin1String("1"));
        return QVariant(value.toLongLong() != 0);
    case FieldType::Integer:
        // Cuts toward zero, 2.9 to 2, where QVariant's conversion would round.
        if (value.typeId() == QMetaType::Double)
            return QVariant(qlonglong(value.toDouble()));
        return QVariant(value.toLongLong());
    case FieldType::Float:
        return QVariant(value.toDouble());
    case FieldType::Blob:
        if (value.typeId() == QMetaType::QString)
            return QVariant(value.toString().toUtf8());
        return QVariant(value.toByteArray());
    case FieldType::String:
        return QVariant(value.toString());
    }
    return value;
}

// Converts a value given by the program into the form that is written and compared. Locate uses it
// too, so a search value passes the same conversion and length limit as a stored one.
QVariant DataSet::toStorage(const Field& field, const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (field.type_) {
    case FieldType::Boolean:
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString();
            return QVariant(qlonglong(s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")));
        }
        return QVariant(qlonglong(value.toBool() ? 1 : 0));
    case FieldType::Integer: {
        if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            const qlonglong n = value.toString().trimmed().toLongLong(&ok);
            // Text that is no whole number, the empty string included, is refused with the field's
            // name; without the check it would be stored as 0. Surrounding spaces are allowed.
            if (!ok)
                throw DbError(DbErrorKind::Sql,
                              QStringLiteral("'%1' is not a valid value for field '%2'.").arg(value.toString(), field.name_));
            return QVariant(n);
        }
        if (value.typeId() == QMetaType::Double)
            return QVariant(qlonglong(value.toDouble()));
        return QVariant(value.toLongLong());
    }
    case FieldType::Float:
        return QVariant(value.toDouble());
    case FieldType::Blob:
        if (value.typeId() == QMetaType::QString)
            return QVariant(value.toString().toUtf8());
        return QVariant(value.toByteArray());
    case FieldType::String: {
        const QString s = value.toString();
        // The declared size counts characters, and 0 means no limit.
        return QVariant(field.size_ > 0 ? leftCharacters(s, field.size_) : s);
    }
    }
    return value;
}

void DataSet::setFieldValue(Field& field, const QVariant& value)
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw notEditing();
    if (field.calc_)
        throw DbError(DbErrorKind::State, QStringLiteral("Field '%1' is calculated.").arg(field.name_));
    // Converting to storage and back makes the buffer show what a later reread would: "abcd" in a
    // field of size 3 reads "abc" at once. A refused value throws here, before the buffer is
    // touched.
    const QVariant stored = fromStorage(field, toStorage(field, value));
    edit_[field.index_] = stored;
    // Set for null as well, so clearing a field is written as a change.
    changed_[field.index_] = true;
    modified_ = true;
    emit dataChanged(&field);
}

void DataSet::setState(DataSetState state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state_);
}

QStringList DataSet::FieldNames() const
{
    QStringList out;
    for (const Field* f : fieldPtrs_)
        out.append(f->name_);
    return out;
}

// Ignores case and returns the first match or null. Stored fields come first, so they win over a
// calculated field of the same name.
Field* DataSet::FindField(const QString& name) const
{
    for (Field* f : fieldPtrs_)
        if (f->name_.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

Field& DataSet::FieldByName(const QString& name) const
{
    Field* f = FindField(name);
    if (!f)
        throw DbError(DbErrorKind::Unknown, QStringLiteral("%1: Field '%2' not found.").arg(table_, name));
    return *f;
}

void DataSet::moved()
{
    emit dataChanged(nullptr);
}

// Called before the cursor moves. A changed record is posted, an untouched one is cancelled. If
// Post throws, the caller stops there, and the cursor and the edit stay as they were.
void DataSet::checkBrowseMode()
{
    if (state_ == DataSetState::Inactive)
        throw DbError(DbErrorKind::State, QStringLiteral("Cannot perform this operation on a closed dataset."));
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void DataSet::First()
{
    checkBrowseMode();
    index_ = rowIds_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = rowIds_.isEmpty();
    moved();
}

void DataSet::Last()
{
    checkBrowseMode();
    index_ = int(rowIds_.size()) - 1;
    eof_ = true;
    bof_ = rowIds_.isEmpty();
    moved();
}

// On the last record the cursor stays and only eof_ is set, without a signal: with three rows and
// index_ 2, RecNo remains 3. A loop that runs until eof_ thus sees each row once.
void DataSet::Next()
{
    checkBrowseMode();
    bof_ = false;
    if (index_ + 1 < rowIds_.size()) {
        ++index_;
        eof_ = false;
        moved();
    } else {
        eof_ = true;
    }
}

// Mirrors Next: on the first record the cursor stays and only bof_ is set.
void DataSet::Prior()
{
    checkBrowseMode();
    eof_ = false;
    if (index_ > 0) {
        --index_;
        bof_ = false;
        moved();
    } else {
        bof_ = true;
    }
}

// Counts from 1; 0 means no current record or a new one not yet posted.
int DataSet::RecNo() const
{
    if (state_ == DataSetState::Insert)
        return 0;
    return index_ < 0 ? 0 : index_ + 1;
}

qint64 DataSet::RowId() const
{
    if (state_ == DataSetState::Insert || index_ < 0 || index_ >= rowIds_.size())
        return 0;
    return rowIds_[index_];
}

// Moves to the first record in display order that matches all the values, wherever the cursor
// stands now. If there is none, the cursor stays, though a pending edit has already been settled.
bool DataSet::Locate(const QString& fields, const QVariantList& values, LocateOptions options)
{
    checkBrowseMode();
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != values.size())
        throw DbError(DbErrorKind::Unknown, QStringLiteral("Locate needs one value per field."));
    // Starts from the data set's own conditions, so a row hidden by the filter or belonging to
    // another master is not found. Their binds are already in w and precede those added below.
    Where w = baseWhere();
    QStringList parts;
    if (!w.sql.isEmpty())
        parts.append(w.sql.mid(7));  // without " WHERE "
    for (int i = 0; i < names.size(); ++i) {
        Field& field = FieldByName(names[i].trimmed());
        if (field.calc_)
            throw DbError(DbErrorKind::Unknown, QStringLiteral("Field '%1' is calculated.").arg(field.name_));
        const QString column = columnSql(field.name_);
        const QVariant v = toStorage(field, values[i]);
        // A comparison with NULL would match nothing, so a null value needs its own test.
        if (v.isNull()) {
            parts.append(QStringLiteral("%1 IS NULL").arg(column));
            continue;
        }
        const bool text = field.type_ == FieldType::String;
        const QString key = text ? keyColumnOf(field.name_) : QString();
        if (!key.isEmpty()) {
            // The key column is indexed: an exact search narrows by it too.
            const QString keyColumnSql = columnSql(key);
            const QString folded = CaseBlindKey(v.toString());
            // A partial key compares as many leading characters as the value has: "mei" finds
            // "meier". The value is bound twice, for the length and for the comparison. A
            // case-sensitive search adds the same test on the original column.
            if (options.partialKey) {
                parts.append(QStringLiteral("substr(%1, 1, length(?)) = ?").arg(keyColumnSql));
                w.binds.append(folded);
                w.binds.append(folded);
                if (!options.caseInsensitive) {
                    parts.append(QStringLiteral("substr(%1, 1, length(?)) = ? COLLATE BINARY").arg(column));
                    w.binds.append(v);
                    w.binds.append(v);
                }
            } else {
                parts.append(QStringLiteral("%1 = ?").arg(keyColumnSql));
                w.binds.append(folded);
                if (!options.caseInsensitive) {
                    parts.append(QStringLiteral("%1 = ? COLLATE BINARY").arg(column));
                    w.binds.append(v);
                }
            }
            continue;
        }
        // Without a key column, the program's collation compares without regard to case.
        const QString collate = !text                     ? QString()
                                 : options.caseInsensitive ? QStringLiteral(" COLLATE UNICASE")
                                                           : QStringLiteral(" COLLATE BINARY");
        if (text && options.partialKey) {
            parts.append(QStringLiteral("substr(%1, 1, ?) = ?%2").arg(column, collate));
            w.binds.append(v.toString().size());
        } else {
            parts.append(QStringLiteral("%1 = ?%2").arg(column, collate));
        }
        w.binds.append(v);
    }
    QSqlQuery q = db_.Exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4 LIMIT 1")
                               .arg(keySql(), sourceSql(), parts.join(QStringLiteral(" AND ")), orderClause()),
                           w.binds);
    if (!q.next())
        return false;
    const qint64 id = q.value(0).toLongLong();
    // The map from row id to position is built at the first lookup and kept until the row list
    // changes.
    if (positions_.isEmpty() && !rowIds_.isEmpty())
        for (int i = 0; i < rowIds_.size(); ++i)
            positions_.insert(rowIds_[i], i);
    const auto it = positions_.constFind(id);
    if (it == positions_.cend())
        return false;  // added by another connection after the rows were read
    index_ = it.value();
    // Both flags are cleared even when the hit is the first or last record.
    eof_ = bof_ = false;
    moved();
    return true;
}

Bookmark DataSet::GetBookmark() const
{
    // RowId is 0 during an insert and without a record, which gives an invalid bookmark.
    const qint64 id = RowId();
    return id ? Bookmark{id, true} : Bookmark{};
}

// A bookmark holds a row id and no position, so it outlives a reload or a new order as long as the
// row stays in the list. The database is not asked.
bool DataSet::BookmarkValid(const Bookmark& bookmark) const
{
    if (!bookmark.valid)
        return false;
    if (positions_.isEmpty() && !rowIds_.isEmpty())
        for (int i = 0; i < rowIds_.size(); ++i)
            positions_.insert(rowIds_[i], i);
    return positions_.contains(bookmark.rowId);
}

void DataSet::GotoBookmark(const Bookmark& bookmark)
{
    // Comes before the validity check because posting can load the row ids again, and the bookmark
    // must be tested against the new list.
    checkBrowseMode();
    if (!BookmarkValid(bookmark))
        throw DbError(DbErrorKind::RecordDeleted, QStringLiteral("Record/Key deleted."));
    index_ = positions_.value(bookmark.rowId);
    eof_ = bof_ = false;
    moved();
}

// The non-throwing form of GotoBookmark. An invalid bookmark is turned down before a pending edit
// is touched; a database error while posting that edit also gives false.
bool DataSet::ReturnTo(const Bookmark& bookmark)
{
    try {
        if (!BookmarkValid(bookmark))
            return false;
        GotoBookmark(bookmark);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// Demands browse state, a current row and a writable data set, and throws otherwise. The word
// passed in is the verb of the message.
void DataSet::requireRecord(const char* what) const
{
    if (state_ != DataSetState::Browse || index_ < 0 || index_ >= rowIds_.size())
        throw DbError(DbErrorKind::State, QStringLiteral("Cannot %1: there is no current record.").arg(QLatin1String(what)));
    if (readOnly_)
        throw DbError(DbErrorKind::State, QStringLiteral("Cannot modify a read-only dataset."));
}

// Takes the lock first and reads the row afterwards, so the buffer holds what is stored once the
// lock is held. Calling it during an edit or insert keeps the changes made so far.
void DataSet::Edit()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    requireRecord("edit");
    const qint64 id = rowIds_[index_];
    if (locks_) {
        if (!locks_->Lock(table_, id))
            throw DbError(DbErrorKind::Locked, QStringLiteral("Record locked by another user."));
        editLocked_ = true;
    }
    QVariantList values;
    bool exists = false;
    try {
        exists = readRow(id, values);
    } catch (...) {
        releaseEditLock();
        throw;
    }
    if (!exists) {
        releaseEditLock();
        throw DbError(DbErrorKind::RecordDeleted, QStringLiteral("Record/Key deleted."));
    }
    // Also refreshes the cached copy, so Cancel shows these values and not older ones.
    cache_.insert(id, values);
    edit_ = values;
    changed_ = QVector<bool>(fieldPtrs_.size(), false);
    modified_ = false;
    editRowId_ = id;
    setState(DataSetState::Edit);
    moved();
}

// index_ is left alone, so Cancel returns to the record that was current before.
void DataSet::Append()
{
    checkBrowseMode();
    if (readOnly_)
        throw DbError(DbErrorKind::State, QStringLiteral("Cannot modify a read-only dataset."));
    edit_.clear();
    for (int i = 0; i < fieldPtrs_.size(); ++i)
        edit_.append(QVariant());
    changed_ = QVector<bool>(fieldPtrs_.size(), false);
    modified_ = false;
    // Zero stands for a row that does not exist yet and so has no lock.
    editRowId_ = 0;
    // The state must change before OnNewRecord runs, since SetValue is refused outside edit and
    // insert.
    setState(DataSetState::Insert);
    // The link to the master is written straight into the buffer without setting modified_, so the
    // link alone does not get a new record posted when the cursor moves.
    if (master_ && !masterValue_.isNull())
        if (Field* f = FindField(detailField_)) {
            edit_[f->index_] = fromStorage(*f, toStorage(*f, masterValue_));
            changed_[f->index_] = true;
        }
    if (OnNewRecord)
        OnNewRecord(*this);
    moved();
}

void DataSet::releaseEditLock()
{
    if (editLocked_ && locks_ && editRowId_) {
        // Cleared before the call, so a failing Unlock is not tried a second time.
        editLocked_ = false;
        try {
            locks_->Unlock(table_, editRowId_);
        } catch (const DbError&) {
            // The lease runs out on its own.
        }
    }
    editLocked_ = false;
}

// Writes the buffer and returns to browsing. An exception from BeforePost or the database leaves
// the state, buffer and lock as they are, so the values can be corrected and posted again.
void DataSet::Post()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    if (BeforePost)
        BeforePost(*this);
    qint64 id = editRowId_;
    bool reorder = false;
    if (state_ == DataSetState::Insert) {
        QStringList cols;
        QStringList marks;
        QVariantList binds;
        for (int i = 0; i < realFields_; ++i) {
            // Null fields are left out, so the table's own defaults apply to them.
            if (edit_[i].isNull())
                continue;
            cols.append(Database::Identifier(fieldPtrs_[i]->name_));
            marks.append(QStringLiteral("?"));
            binds.append(toStorage(*fieldPtrs_[i], edit_[i]));
            const QString key = keyColumnOf(fieldPtrs_[i]->name_);
            // The key column is written together with its text, as sorting and searching go by the
            // key.
            if (!key.isEmpty()) {
                cols.append(Database::Identifier(key));
                marks.append(QStringLiteral("?"));
                binds.append(CaseBlindKey(edit_[i].toString()));
            }
        }
        // An INSERT with an empty column list is not valid SQL, so a record without any value uses
        // DEFAULT VALUES.
        QSqlQuery q = cols.isEmpty()
                          ? db_.Exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Database::Identifier(table_)))
                          : db_.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(Database::Identifier(table_), cols.join(QStringLiteral(", ")),
                                              marks.join(QStringLiteral(", "))),
                                     binds);
        id = q.lastInsertId().toLongLong();
        // Where a new row belongs depends on order and filter, so the row ids are loaded again.
        reorder = true;
    } else if (modified_) {
        QStringList sets;
        QVariantList binds;
        for (int i = 0; i < realFields_; ++i) {
            // Writing only the changed columns leaves what others stored in the rest alone.
            // modified_ is set together with a changed_ flag, so the SET list is not empty.
            if (!changed_[i])
                continue;
            sets.append(QStringLiteral("%1 = ?").arg(Database::Identifier(fieldPtrs_[i]->name_)));
            binds.append(toStorage(*fieldPtrs_[i], edit_[i]));
            const QString& name = fieldPtrs_[i]->name_;
            const QString key = keyColumnOf(name);
            if (!key.isEmpty()) {
                sets.append(QStringLiteral("%1 = ?").arg(Database::Identifier(key)));
                binds.append(edit_[i].isNull() ? QVariant() : QVariant(CaseBlindKey(edit_[i].toString())));
            }
            // The row may move or drop out when a sort, link or filter field changed. The filter
            // test is a plain text search, which can cause a needless reload: "ID" is also found
            // in "PAID = 1".
            if (orderFields_.contains(name) || (master_ && name.compare(detailField_, Qt::CaseInsensitive) == 0) ||
                (filtered_ && filter_.contains(name, Qt::CaseInsensitive)))
                reorder = true;
        }
        binds.append(id);
        QSqlQuery q = db_.Exec(
            QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(Database::Identifier(table_), sets.join(QStringLiteral(", "))),
            binds);
        // No row updated means it was deleted in the meantime.
        if (q.numRowsAffected() < 1)
            throw DbError(DbErrorKind::RecordDeleted, QStringLiteral("Record/Key deleted."));
    }
    releaseEditLock();
    // The next read fetches the row as the database stored it.
    cache_.remove(id);
    edit_.clear();
    modified_ = false;
    if (reorder) {
        const int oldIndex = index_;
        loadRowIds();
        index_ = int(rowIds_.indexOf(id));
        // The posted row may no longer pass the filter. The cursor then keeps its old position
        // within the new list: old index 4 with four rows left gives 3.
        if (index_ < 0)
            index_ = qMin(oldIndex, int(rowIds_.size()) - 1);
        if (index_ < 0 && !rowIds_.isEmpty())
            index_ = 0;
    }
    eof_ = bof_ = rowIds_.isEmpty();
    setState(DataSetState::Browse);
    if (AfterPost)
        AfterPost(*this);
    moved();
}

// Drops the buffer and leaves the cursor where it is, so the stored values show again.
void DataSet::Cancel()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    releaseEditLock();
    edit_.clear();
    modified_ = false;
    setState(DataSetState::Browse);
    if (AfterCancel)
        AfterCancel(*this);
    moved();
}

void DataSet::Delete()
{
    // A new record has no row yet, so deleting it is the same as cancelling.
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    checkBrowseMode();
    requireRecord("delete");
    const qint64 id = rowIds_[index_];
    bool locked = false;
    if (locks_) {
        if (!locks_->Lock(table_, id))
            throw DbError(DbErrorKind::Locked, QStringLiteral("Record locked by another user."));
        locked = true;
    }
    // Gives back the lock taken above and, for a row held through LockRecord, that one too.
    const auto unlock = [&] {
        if (!locked)
            return;
        locked = false;
        try {
            locks_->Unlock(table_, id);
            if (explicitLocks_.remove(id))
                locks_->Unlock(table_, id);
        } catch (const DbError&) {
        }
    };
    try {
        // Inside the try block so that a callback which throws to prevent the deletion does not
        // leave the row locked.
        if (BeforeDelete)
            BeforeDelete(*this);
        db_.Exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Database::Identifier(table_)), {id});
    } catch (...) {
        unlock();
        throw;
    }
    unlock();
    cache_.remove(id);
    // Takes the row out in place instead of loading the list again. Later rows move up by one,
    // which makes the position map stale.
    rowIds_.removeAt(index_);
    positions_.clear();
    // index_ now points at the row that followed. After the last of three rows is deleted it goes
    // from 2 to 1, and after the only row to -1.
    if (index_ >= rowIds_.size())
        index_ = int(rowIds_.size()) - 1;
    eof_ = bof_ = rowIds_.isEmpty();
    if (AfterDelete)
        AfterDelete(*this);
    moved();
}

// Holds a lock on the current row independently of an edit. Returns false when it cannot be had,
// and true without a lock manager.
bool DataSet::LockRecord()
{
    if (state_ == DataSetState::Inactive || index_ < 0 || index_ >= rowIds_.size() || state_ == DataSetState::Insert)
        throw DbError(DbErrorKind::State, QStringLiteral("Cannot lock: there is no current record."));
    if (!locks_)
        return true;
    const qint64 id = rowIds_[index_];
    // A row is locked once however often this is called, matching the single Unlock at release.
    if (explicitLocks_.contains(id))
        return true;
    if (!locks_->Lock(table_, id))
        return false;
    explicitLocks_.insert(id);
    return true;
}

void DataSet::ReleaseRecordLocks()
{
    if (!locks_) {
        explicitLocks_.clear();
        return;
    }
    // Works on a copy, with the set emptied first, so a failing Unlock neither stops the others
    // nor leaves an entry behind.
    const QSet<qint64> held = explicitLocks_;
    explicitLocks_.clear();
    for (qint64 id : held) {
        try {
            locks_->Unlock(table_, id);
        } catch (const DbError&) {
        }
    }
}

void DataSet::ReleaseOtherRecordLocks()
{
    // Without a current row, or during an insert, this is 0 and no lock is kept.
    const qint64 keep = RowId();
    QSet<qint64> others = explicitLocks_;
    others.remove(keep);
    for (qint64 id : others) {
        explicitLocks_.remove(id);
        if (!locks_)
            continue;
        try {
            locks_->Unlock(table_, id);
        } catch (const DbError&) {
        }
    }
}

// Posts or cancels a pending edit, then loads everything again and tries to stay on the same row.
void DataSet::Refresh()
{
    if (!Active())
        return;
    checkBrowseMode();
    const qint64 id = RowId();
    const int oldIndex = index_;
    loadRowIds();
    invalidateCache();
    index_ = id ? int(rowIds_.indexOf(id)) : -1;
    // The row is gone, so the old position is used as far as it fits: position 7 with five rows
    // left gives 4, and an empty list gives -1.
    if (index_ < 0)
        index_ = qMin(qMax(oldIndex, 0), int(rowIds_.size()) - 1);
    eof_ = bof_ = rowIds_.isEmpty();
    moved();
}

void DataSet::masterMoved()
{
    if (!Active() || !master_)
        return;
    QVariant v;
    if (master_->Active() && master_->FindField(masterField_))
        v = master_->Value(masterField_);
    // Most signals from the master leave the link value alone and need no reload. Null is compared
    // separately because QVariant can hold a null that equals 0 or an empty string.
    if (v == masterValue_ && v.isNull() == masterValue_.isNull())
        return;
    // The edit belongs to the previous master record, so it is dropped and not posted.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        Cancel();
    // Must be set before loadRowIds, which selects the detail rows by it.
    masterValue_ = v;
    loadRowIds();
    invalidateCache();
    index_ = rowIds_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = rowIds_.isEmpty();
    moved();
}

}  // namespace pravel::db
