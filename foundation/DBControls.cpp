/*
 * Binds an edit, a memo and a check box to one field each of a data set. Changes in the data set
 * travel through FieldLink to the control's ShowField; typing goes the other way, first putting
 * the data set into edit state and marking the control modified, and UpdateRecord later writes the
 * text to the field. The check box writes at once. While a data set's disabled count is above zero
 * its signals are ignored, and the last EnableControls refreshes the linked controls. The form
 * loader learns the classes through RegisterDataControls.
 */
#include "foundation/DBControls.h"

#include "foundation/FormLoader.h"
#include "foundation/Messages.h"
#include "platform/db/DbError.h"

#include <QKeyEvent>
#include <QValidator>

#include <mutex>

namespace pravel {

namespace {

// Takes out a half of a character outside the basic plane, as the edit's length limit leaves it.
class WholeCharacters : public QValidator {
public:
    using QValidator::QValidator;

    // Going backwards keeps a removal from shifting the units still to be tested. If a limit of 3
    // cuts a text of "ab" and one surrogate pair, the lone high half at index 2 goes and a cursor
    // at 3 moves to 2. The result is always Acceptable, so input is repaired and not refused.
    State validate(QString& input, int& pos) const override
    {
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            const QChar c = input[i];
            const bool half = c.isHighSurrogate()  ? i + 1 >= input.size() || !input[i + 1].isLowSurrogate()
                              : c.isLowSurrogate() ? i == 0 || !input[i - 1].isHighSurrogate()
                                                   : false;
            if (!half)
                continue;
            input.remove(i, 1);
            if (pos > i)
                --pos;
        }
        return Acceptable;
    }
};

}  // namespace

void SetEditMaxLength(QLineEdit* edit, int length)
{
    edit->setMaxLength(length);
    // A validator already present is kept, so the repeated calls from ShowField install just one.
    // The edit owns it.
    if (!edit->validator())
        edit->setValidator(new WholeCharacters(edit));
}

namespace {

// The count is a dynamic property of the data set itself, so everyone using that data set shares
// it and it needs no cleaning up.
const char* kDisabledCount = "_pravelControlsDisabled";

// One per data set: tells its controls that they may follow it again.
class ControlsHub : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void resumed();
};

// The hub is made on first request as a direct child of the data set, so later calls find the same
// one and it is destroyed with its parent.
ControlsHub* hubOf(db::DataSet* dataSet)
{
    if (!dataSet)
        return nullptr;
    if (auto* hub = dataSet->findChild<ControlsHub*>(QString(), Qt::FindDirectChildrenOnly))
        return hub;
    return new ControlsHub(dataSet);
}

}  // namespace

// Calls nest: each one needs its own EnableControls before the controls follow the data set again.
void DisableControls(db::DataSet* dataSet)
{
    if (dataSet)
        dataSet->setProperty(kDisabledCount, ControlsDisabledCount(dataSet) + 1);
}

// After two DisableControls calls the first EnableControls lowers the count from 2 to 1 silently;
// the second reaches 0 and emits resumed. A surplus call, or a null data set, does nothing.
void EnableControls(db::DataSet* dataSet)
{
    const int count = ControlsDisabledCount(dataSet);
    if (count <= 0)
        return;
    // Stored before the signal goes out, so a slot that asks for the count already sees zero.
    dataSet->setProperty(kDisabledCount, count - 1);
    if (count == 1)
        emit hubOf(dataSet)->resumed();
}

int ControlsDisabledCount(const db::DataSet* dataSet)
{
    return dataSet ? dataSet->property(kDisabledCount).toInt() : 0;
}

// --- the link to the field ------------------------------------------------------------------

FieldLink::FieldLink(QWidget* control, std::function<void()> refresh)
    : QObject(control), control_(control), refresh_(std::move(refresh))
{
}

void FieldLink::SetDataSet(db::DataSet* dataSet)
{
    // Without this the previous data set would go on refreshing the control. Passing null just
    // unlinks, and the final Refresh then shows the control without a field.
    for (const QMetaObject::Connection& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    dataSet_ = dataSet;
    if (dataSet) {
        connections_.append(connect(dataSet, &db::DataSet::dataChanged, this, &FieldLink::onDataChanged));
        connections_.append(connect(dataSet, &db::DataSet::stateChanged, this, [this] {
            if (ControlsDisabledCount(dataSet_) == 0)
                refresh_();
        }));
        // Makes up for the signals ignored while controls were disabled, with one refresh whatever
        // was missed.
        connections_.append(connect(hubOf(dataSet), &ControlsHub::resumed, this, [this] { refresh_(); }));
    }
    Refresh();
}

void FieldLink::SetDataField(const QString& name)
{
    fieldName_ = name;
    Refresh();
}

// Null whenever there is nothing to show or edit, so callers must test the result.
db::Field* FieldLink::Field() const
{
    db::DataSet* ds = dataSet_.data();
    if (!ds || !ds->Active() || fieldName_.isEmpty())
        return nullptr;
    // An empty data set has no current record while browsing, but in another state, such as
    // inserting its first record, the field can be used.
    if (ds->State() == db::DataSetState::Browse && ds->IsEmpty())
        return nullptr;
    return ds->FindField(fieldName_);
}

// Returns true only when the field can be written now. A data set already out of browse state is
// left as it is; otherwise Edit is tried, and a database error is shown to the user and reported
// as false.
bool FieldLink::StartEdit()
{
    db::DataSet* ds = dataSet_.data();
    if (!Field())
        return false;
    if (ds->State() != db::DataSetState::Browse)
        return true;
    try {
        ds->Edit();
    } catch (const db::DbError& e) {
        ShowExceptionMessage(e.Message());
        return false;
    }
    // Edit may return without an error and still leave the data set browsing, so the state
    // decides.
    return ds->State() != db::DataSetState::Browse;
}

void FieldLink::Refresh()
{
    refresh_();
}

void FieldLink::onDataChanged(db::Field* field)
{
    if (ControlsDisabledCount(dataSet_) > 0)
        return;
    // A null field stands for a change not limited to one field, so it refreshes every time.
    if (!field || field->FieldName().compare(fieldName_, Qt::CaseInsensitive) == 0)
        refresh_();
}

// --- edit ---------------------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent), link_(this, [this] { ShowField(); })
{
    // textEdited comes only from the user's editing, not from setText, so showing a record does
    // not start an edit.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (showing_ || readOnly_)
            return;
        // Putting the data set into edit state shows the record again; the typed text stays.
        const QString typed = text();
        const int cursor = cursorPosition();
        if (!link_.StartEdit()) {
            ShowField();
            return;
        }
        if (text() != typed) {
            showing_ = true;
            setText(typed);
            setCursorPosition(cursor);
            showing_ = false;
        }
        // Set last, because a refresh caused by StartEdit runs ShowField, which clears the flag.
        modified_ = true;
    });
}

void TDBEdit::SetReadOnlyField(bool readOnly)
{
    readOnly_ = readOnly;
    setReadOnly(readOnly);
}

// Replaces whatever was typed and clears modified_, so text not yet written by UpdateRecord is
// dropped.
void TDBEdit::ShowField()
{
    showing_ = true;
    const db::Field* field = link_.Field();
    setText(field ? field->DisplayText() : QString());
    // setMaxLength cuts a text that is longer, so a read-only edit gets no limit here and its
    // display text stays whole.
    if (field && field->Size() > 0 && !readOnly_)
        SetEditMaxLength(this, field->Size());
    showing_ = false;
    modified_ = false;
}

// True means nothing is left to write. When the field refuses the text, the error is shown and
// modified_ stays set, so the next call tries again.
bool TDBEdit::UpdateRecord()
{
    if (!modified_)
        return true;
    if (!link_.StartEdit())
        return false;
    try {
        link_.Field()->SetAsString(text());
    } catch (const db::DbError& e) {
        ShowExceptionMessage(e.Message());
        return false;
    }
    modified_ = false;
    return true;
}

void TDBEdit::focusOutEvent(QFocusEvent* event)
{
    // The result is not used: a refused value is reported to the user, but the focus still moves
    // on.
    UpdateRecord();
    QLineEdit::focusOutEvent(event);
}

// --- memo ---------------------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent), link_(this, [this] { ShowField(); })
{
    setTabChangesFocus(true);
    // Unlike the edit's textEdited, textChanged also fires when code sets the text. Without the
    // showing_ test, merely showing a record would put the data set into edit state.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (showing_ || isReadOnly())
            return;
        const QString typed = toPlainText();
        const int cursor = textCursor().position();
        if (!link_.StartEdit()) {
            ShowField();
            return;
        }
        if (toPlainText() != typed) {
            showing_ = true;
            setPlainText(typed);
            // setPlainText puts the cursor at the start, so the user's position must be restored
            // or the next character would land there.
            QTextCursor c = textCursor();
            c.setPosition(cursor);
            setTextCursor(c);
            showing_ = false;
        }
        modified_ = true;
    });
}

void TDBMemo::ShowField()
{
    showing_ = true;
    const db::Field* field = link_.Field();
    setPlainText(field ? field->DisplayText() : QString());
    showing_ = false;
    modified_ = false;
}

bool TDBMemo::UpdateRecord()
{
    if (!modified_)
        return true;
    if (!link_.StartEdit())
        return false;
    try {
        link_.Field()->SetAsString(toPlainText());
    } catch (const db::DbError& e) {
        ShowExceptionMessage(e.Message());
        return false;
    }
    modified_ = false;
    return true;
}

void TDBMemo::focusOutEvent(QFocusEvent* event)
{
    UpdateRecord();
    QPlainTextEdit::focusOutEvent(event);
}

// The handler gets the character by reference and swallows the key by setting it to null; any
// other change to it has no effect. Enter is passed as a carriage return, and keys without text,
// such as the arrows, skip the handler.
void TDBMemo::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyPress) {
        QChar key;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            key = QLatin1Char('\r');
        else if (!event->text().isEmpty())
            key = event->text().at(0);
        if (!key.isNull()) {
            OnKeyPress(this, key);
            if (key.isNull()) {
                event->accept();
                return;
            }
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

// --- check box ----------------------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent), link_(this, [this] { ShowField(); })
{
    // clicked comes from the user and not from setChecked. The box has already switched by then,
    // so ShowField is what turns it back when the edit or the write is refused.
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        if (!link_.StartEdit()) {
            ShowField();
            return;
        }
        try {
            // The signal's argument is written instead of the box's present state, since entering
            // edit state may have shown the old value again.
            link_.Field()->SetAsBoolean(checked);
        } catch (const db::DbError& e) {
            ShowExceptionMessage(e.Message());
            ShowField();
            return;
        }
        emit Clicked();
    });
}

void TDBCheckBox::ShowField()
{
    const db::Field* field = link_.Field();
    // Keeps a refresh from reaching slots as if the box had been toggled. A missing or null field
    // shows as unchecked.
    const QSignalBlocker block(this);
    setChecked(field && !field->IsNull() && field->AsBoolean());
}

// --- settling pending entries ------------------------------------------------------------------

bool UpdateDataControls(QWidget* root)
{
    if (!root)
        return true;
    bool all = true;
    // UpdateRecord stands on the left of && so that it runs for each control even after one has
    // failed; the other way round, the first failure would leave later entries unwritten. Check
    // boxes need no pass, as they write when clicked.
    for (TDBEdit* edit : root->findChildren<TDBEdit*>())
        all = edit->UpdateRecord() && all;
    for (TDBMemo* memo : root->findChildren<TDBMemo*>())
        all = memo->UpdateRecord() && all;
    return all;
}

// --- resource classes ---------------------------------------------------------------------------

namespace {

template <class W>
W* as(QObject* o)
{
    return qobject_cast<W*>(o);
}

// Lets the shared DataSet and DataField setters work on any of the three controls, which have no
// common base class of their own.
FieldLink* linkOf(QObject* o)
{
    if (auto* e = as<TDBEdit>(o))
        return &e->Link();
    if (auto* m = as<TDBMemo>(o))
        return &m->Link();
    if (auto* c = as<TDBCheckBox>(o))
        return &c->Link();
    return nullptr;
}

void registerAll()
{
    // Shared by the three: which data set and field.
    ComponentClass base;
    // It has no create function, as it only carries the properties that the three controls take
    // over by naming it as their base.
    base.name = QStringLiteral("TDBControl");
    base.base = QStringLiteral("TControl");
    base.properties = {
        {QStringLiteral("DataSet"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             auto* ds = qobject_cast<db::DataSet*>(c.Resolve(p));
             if (!ds)
                 c.Fail(p.line, QStringLiteral("DataSet must name a data set"));
             linkOf(o)->SetDataSet(ds);
         }},
        {QStringLiteral("DataField"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             linkOf(o)->SetDataField(c.Text(p));
         }},
    };
    RegisterComponentClass(base);

    ComponentClass edit;
    edit.name = QStringLiteral("TDBEdit");
    edit.base = QStringLiteral("TDBControl");
    edit.create = [](QObject* parent, FormBuildContext&) -> QObject* { return new TDBEdit(as<QWidget>(parent)); };
    edit.properties = {
        {QStringLiteral("ReadOnly"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBEdit>(o)->SetReadOnlyField(c.Bool(p));
         }},
    };
    RegisterComponentClass(edit);

    ComponentClass memo;
    memo.name = QStringLiteral("TDBMemo");
    memo.base = QStringLiteral("TDBControl");
    memo.create = [](QObject* parent, FormBuildContext&) -> QObject* { return new TDBMemo(as<QWidget>(parent)); };
    memo.properties = {
        {QStringLiteral("ReadOnly"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBMemo>(o)->setReadOnly(c.Bool(p));
         }},
        {QStringLiteral("WordWrap"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBMemo>(o)->setLineWrapMode(c.Bool(p) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
         }},
    };
    memo.events = {
        {QStringLiteral("OnKeyPress"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBMemo>(o)->OnKeyPress = c.Handler<void(QObject*, QChar&)>(p);
         }},
    };
    RegisterComponentClass(memo);

    ComponentClass check;
    check.name = QStringLiteral("TDBCheckBox");
    check.base = QStringLiteral("TDBControl");
    check.create = [](QObject* parent, FormBuildContext&) -> QObject* {
        return new TDBCheckBox(as<QWidget>(parent));
    };
    check.properties = {
        {QStringLiteral("Caption"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBCheckBox>(o)->setText(c.Text(p));
         }},
    };
    check.events = {
        {QStringLiteral("OnClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             auto h = c.Handler<void(QObject*)>(p);
             // Connected to Clicked rather than Qt's clicked, so the form's handler runs only
             // after the field has taken the new value. With the box as context, the connection
             // ends when it is destroyed.
             QObject::connect(as<TDBCheckBox>(o), &TDBCheckBox::Clicked, o, [h, o] { h(o); });
         }},
    };
    RegisterComponentClass(check);
}

}  // namespace

void RegisterDataControls()
{
    // Repeated calls, also from several threads, register the classes once. If registerAll throws,
    // the flag stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, registerAll);
}

}  // namespace pravel

#include "DBControls.moc"
