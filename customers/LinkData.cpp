/*
 * Answers the panel link's questions from the customer data module, whichever thread asks. Reads
 * of tables and of the plain members beside them run inside onUi, which brings them to the
 * user-interface thread and hands the value back. The connect-in-progress flag is loaded and
 * stored directly on the calling thread, and image sizes come from a function that needs no module
 * data. Callers get false, zero or an empty value when there is nothing to report.
 */
#include "customers/LinkData.h"

#include "app/CommLog.h"
#include "customers/Data1.h"
#include "params/ImageLayout.h"
#include "platform/Threading.h"

namespace pravel {

namespace {

// Runs fn where the data module's tables may be used.
template <class T>
T onUi(const std::function<T()>& fn)
{
    if (IsUiThread())
        return fn();
    // The lambda writes to this local and uses fn by reference, so the call must have finished
    // before the return. T also needs a default value, which rules out void.
    T result{};
    CallSynchronized([&] { result = fn(); });
    return result;
}

}  // namespace

bool Data1LinkServices::PanelTypeName(int panelType, QString* name) const
{
    const QVariant value = onUi<QVariant>([&] {
        try {
            return data_.Data.Scalar(QStringLiteral("SELECT CP_Name FROM CPPar WHERE Id_type = ?"), {panelType});
        } catch (const db::DbError&) {
            // A failed query ends as an invalid value, so the caller can't tell it from an unknown
            // type: both give false.
            return QVariant();
        }
    });
    if (!value.isValid())
        return false;
    // A null name turns the call into a mere test that the type exists.
    if (name)
        *name = value.toString();
    return true;
}

StringList Data1LinkServices::DownloadHoles(const QString& version, int panelType)
{
    return onUi<StringList>([&] {
        const RangeList holes = data_.GetHoles(version, panelType, false, true, true);
        if (!holes.Built()) {
            // The Download commands build their own list and refuse to run without one.
            CommLog("The holes of panel type %d, version \"%s\" could not be built: %s\n", panelType,
                    qUtf8Printable(version), qUtf8Printable(holes.failure));
            return StringList();
        }
        return holes.lines;
    });
}

bool Data1LinkServices::ConnectInProgress() const
{
    return data_.ConnectInProgress.load();
}

void Data1LinkServices::SetConnectInProgress(bool on)
{
    data_.ConnectInProgress.store(on);
}

int Data1LinkServices::CurrentCustomerId() const
{
    return onUi<int>([&] { return data_.CurCustId; });
}

int Data1LinkServices::CustomerPanelType() const
{
    return onUi<int>([&] { return data_.CurCustId != 0 ? data_.CPType : 0; });
}

QString Data1LinkServices::CustomerVersion() const
{
    return onUi<QString>([&] {
        db::DataSet* customer = data_.Customer;
        if (data_.CurCustId == 0 || !customer || !customer->Active() || customer->IsEmpty())
            return QString();
        return customer->FieldByName(QStringLiteral("Version")).AsString();
    });
}

void Data1LinkServices::NoteIdentifiedVersion(const QString& version)
{
    onUi<bool>([&] {
        db::DataSet* customer = data_.Customer;
        if (!data_.ImageAllocFailed || data_.CurCustId == 0 || !customer || !customer->Active())
            return false;
        try {
            // A record already being edited or inserted keeps its pending changes. The version
            // only goes into the edit buffer; nothing here posts it.
            if (customer->State() == db::DataSetState::Browse)
                customer->Edit();
            customer->FieldByName(QStringLiteral("Version")).SetAsString(version);
        } catch (const db::DbError& e) {
            CommLog("The identified version could not be noted in the file: %s\n", qUtf8Printable(e.Message()));
        }
        return true;
    });
}

int Data1LinkServices::ImageSize(int panelType, int number) const
{
    return CPBlockSize(panelType, number);
}

}  // namespace pravel
