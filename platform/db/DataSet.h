#pragma once

// A navigable data set over one table of a Database: the rows of the table (or of chosen
// columns), in key or a given order, optionally filtered and tied to a master data set, with a
// current record, bookmarks, Locate, and Edit/Append/Post/Cancel/Delete.
//
// The data set keeps the row ids of its rows and reads the records themselves as it moves, so
// that opening a large table stays quick. It sees other connections' changes when it is
// refreshed or reopened. With RecordLocks attached, Edit and Delete lock the record first and
// fail with DbError Locked while another owner holds it.
//
// Filters are written as the old engine wrote them ("id_lib <> 1", "id_s_type = 1 or
// id_s_type = 5", "name_cust = 'A''s'"): comparisons of a field with a constant joined by and,
// or, not and parentheses. They are turned into SQL with bound constants; field names must be
// columns of the table.
//
// A text column X that must be compared without regard to letter case has a companion column
// X_key holding CaseBlindKey(X) (Database.h). The data set writes it with every post that sets
// X, finds X through it when Locate ignores case, and orders by it when asked to order by X. It is
// not one of the fields: nothing outside the data set reads or writes it.
//
// Instead of a table, a data set may show a query over several tables (SetQuery): a join whose
// text is a constant of the subsystem that owns those tables, never built from outside input.
// Its fields are named; filters, orders, Locate and bookmarks work on those names exactly as on
// a table's columns, and the rows are read-only. Calculated fields (AddCalcField) are computed
// from the other fields of the current record whenever they are read.

#include "platform/db/Database.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace pravel::db {

class DataSet;
class RecordLocks;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class FieldType { Integer, Float, String, Boolean, Blob };

class Field {
public:
    const QString& FieldName() const { return name_; }
    FieldType DataType() const { return type_; }
    // Declared width of a text field ("VARCHAR(40)" gives 40); 0 when none.
    int Size() const { return size_; }
    bool IsCalculated() const { return bool(calc_); }
    DataSet& DataSetOf() const { return *owner_; }

    bool IsNull() const;
    QVariant Value() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;

    // Only in Edit or Insert state; raises DbError State otherwise. Text longer than Size()
    // characters is cut on a whole character.
    void SetValue(const QVariant& value);
    void SetAsString(const QString& value) { SetValue(value); }
    void SetAsInteger(qint64 value) { SetValue(value); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(value); }
    void SetAsBytes(const QByteArray& value) { SetValue(value); }
    void Clear() { SetValue(QVariant()); }

    // The text shown for the field: OnGetText when set (errors there fall back to AsString).
    std::function<QString(const Field&)> OnGetText;
    QString DisplayText() const;

private:
    friend class DataSet;
    DataSet* owner_ = nullptr;
    int index_ = 0;
    std::function<QVariant(const DataSet&)> calc_;
    QString name_;
    FieldType type_ = FieldType::String;
    int size_ = 0;
};

// A read-only join. Every text is SQL written by the program: from names the tables and their
// joins ("customer JOIN librarys ON ..."), key an expression that identifies a row for
// bookmarks (a table's rowid), and each column's expression what the field shows.
struct QueryColumn {
    QString name;          // a plain name: the field's name
    QString expression;    // e.g. customer.name_cust
    QString declaredType;  // as a table would declare it: "INTEGER", "VARCHAR(40)", "BOOLEAN" ...
};
struct QuerySource {
    QString from;
    QString key;
    QList<QueryColumn> columns;
};

struct Bookmark {
    qint64 rowId = 0;
    bool valid = false;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // the field begins with the value
};

class DataSet : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(DataSet&)>;

    explicit DataSet(Database& db, QObject* parent = nullptr);
    ~DataSet() override;

    Database& DatabaseOf() const { return db_; }

    // --- what the data set shows (set while closed; a change takes effect at the next Open)
    void SetTableName(const QString& table);
    const QString& TableName() const { return table_; }
    // Shows the query instead of a table; the data set becomes read-only. Set while closed.
    void SetQuery(const QuerySource& query);
    bool IsQuery() const { return !query_.from.isEmpty(); }
    // A field computed from the other fields of the current record each time it is read; it
    // cannot be written, filtered on or located. Takes effect at the next Open.
    using CalcFunction = std::function<QVariant(const DataSet&)>;
    void AddCalcField(const QString& name, FieldType type, CalcFunction calc);
    // Columns to show; empty means every column of the table.
    void SetColumns(const QStringList& columns);
    // "a;b": the order of the rows; empty means the table's key order.
    void SetOrderBy(const QString& fields);
    void SetFilter(const QString& filter);
    const QString& Filter() const { return filter_; }
    void SetFiltered(bool filtered);
    bool Filtered() const { return filtered_; }
    // Only rows whose detailField equals the master's current masterField; the data set follows
    // the master as it moves.
    void SetMasterSource(DataSet* master, const QString& masterField, const QString& detailField);
    void SetRecordLocks(RecordLocks* locks) { locks_ = locks; }
    RecordLocks* Locks() const { return locks_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // --- opening
    void Open();
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    DataSetState State() const { return state_; }
    // Re-reads the rows and stays on the current record when it still exists.
    void Refresh();

    // --- fields
    const QList<Field*>& Fields() const { return fieldPtrs_; }
    QStringList FieldNames() const;
    Field* FindField(const QString& name) const;
    // Raises DbError Unknown for a name that is not a field.
    Field& FieldByName(const QString& name) const;
    QVariant Value(const QString& name) const { return FieldByName(name).Value(); }

    // --- navigation (a pending edit is posted first)
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return rowIds_.isEmpty(); }
    int RecordCount() const { return int(rowIds_.size()); }
    // 1-based number of the current record; 0 when there is none.
    int RecNo() const;
    // The row id of the current record (0 while inserting or when empty).
    qint64 RowId() const;

    // Visits every record from the first, each the current record while onRecord runs, and
    // reads them all in one pass (First/Next fetch them in pages). onRecord reads fields and
    // bookmarks but does not move the data set. Ends past the last record, as a Next loop does.
    void ForEachRecord(const std::function<void()>& onRecord);

    bool Locate(const QString& fields, const QVariantList& values, LocateOptions options = {});
    bool Locate(const QString& field, const QVariant& value, LocateOptions options = {})
    {
        return Locate(field, QVariantList{value}, options);
    }

    Bookmark GetBookmark() const;
    bool BookmarkValid(const Bookmark& bookmark) const;
    // Raises DbError RecordDeleted when the record is no longer in the data set.
    void GotoBookmark(const Bookmark& bookmark);
    // Goes back to a remembered record when it is still there; false (and no move) when it went
    // or the set is being edited.
    bool ReturnTo(const Bookmark& bookmark);

    // --- changes
    void Edit();
    void Append();
    void Insert() { Append(); }
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return modified_; }

    // Explicit record locks (kept until released): the current record, and every lock this data
    // set took. Without RecordLocks, Lock always succeeds.
    bool LockRecord();
    void ReleaseRecordLocks();
    // Every lock this data set took except the one on the current record.
    void ReleaseOtherRecordLocks();

    // --- events
    Event BeforeOpen, AfterOpen, BeforeClose, BeforePost, AfterPost, AfterCancel, BeforeDelete, AfterDelete,
        OnNewRecord;

signals:
    void stateChanged(pravel::db::DataSetState state);
    // After every record move (field == nullptr) and every change of a field's value.
    void dataChanged(pravel::db::Field* field);

private:
    friend class Field;

    struct Where {
        QString sql;
        QVariantList binds;
    };

    QVariant fieldValue(int index) const;
    void setFieldValue(Field& field, const QVariant& value);
    void setState(DataSetState state);
    void loadRowIds();
    Where baseWhere() const;
    QString orderClause() const;
    QString columnList() const;
    QString canonicalColumn(const QString& name) const;
    // The case-blind key column of a column, or an empty text when it has none.
    QString keyColumnOf(const QString& canonical) const { return keyColumns_.value(canonical); }
    // The SQL of a column (its quoted name, or the query's expression) and of the row key.
    QString columnSql(const QString& canonical) const;
    QString sourceSql() const;
    QString keySql() const;
    int realFieldCount() const { return realFields_; }
    const QVariantList& currentValues() const;
    bool readRow(qint64 rowId, QVariantList& values) const;
    void fillCache(int around) const;
    void invalidateCache() const;
    void checkBrowseMode();
    void requireRecord(const char* what) const;
    void moved();
    void masterMoved();
    void releaseEditLock();
    QVariant toStorage(const Field& field, const QVariant& value) const;
    QVariant fromStorage(const Field& field, const QVariant& value) const;

    Database& db_;
    QString table_;
    QuerySource query_;
    struct CalcDef {
        QString name;
        FieldType type;
        CalcFunction calc;
    };
    QList<CalcDef> calcDefs_;
    int realFields_ = 0;  // the fields read from the database; calculated ones follow them
    QStringList wantedColumns_;
    QStringList orderFields_;
    QString filter_;
    bool filtered_ = false;
    QPointer<DataSet> master_;
    QString masterField_;
    QString detailField_;
    QVariant masterValue_;
    RecordLocks* locks_ = nullptr;
    bool readOnly_ = false;

    DataSetState state_ = DataSetState::Inactive;
    QStringList tableColumns_;  // every column of the table, as the table spells them
    QHash<QString, QString> keyColumns_;  // column -> its case-blind key column
    std::vector<std::unique_ptr<Field>> fields_;
    QList<Field*> fieldPtrs_;
    QVector<qint64> rowIds_;
    mutable QHash<qint64, int> positions_;
    int index_ = -1;
    bool eof_ = true;
    bool bof_ = true;

    mutable QHash<qint64, QVariantList> cache_;
    const QVariantList* scanValues_ = nullptr;  // the record ForEachRecord stands on
    QVariantList edit_;
    QVector<bool> changed_;
    bool modified_ = false;
    qint64 editRowId_ = 0;
    bool editLocked_ = false;
    QSet<qint64> explicitLocks_;
};

}  // namespace pravel::db
