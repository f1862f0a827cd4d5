#pragma once

// The two "View Log" windows. Each turns the raw records of the open file's log block into the
// text rows of the log map's LogV block when it is activated with its conversion flag set, and
// shows them in a grid bound to the map's row parameters: the Tarsel window (panel types 2, 3, 5,
// 12, 14) converts at every activation while it lives, so names changed on the programming
// screen meanwhile show; the wireless window (types 6, 8, 9, 10, 11, 15) converts once per
// showing or when a new log upload asks for it. The event-log list report prints the grid.

#include "customers/CustDialog.h"
#include "link/MonitorHooks.h"
#include "monitor/LogRecords.h"
#include "monitor/LogListSource.h"
#include "monitor/WLessLog.h"

#include <QByteArray>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

namespace pravel {

class TColGrid;

class TDataInfo;
class TParamGrid;
class TParameter;

class LogViewForm : public TCustDialog, public LogViewWindow, public LogListSource {
    Q_OBJECT
public:
    ~LogViewForm() override;

    TParamGrid* Log = nullptr;
    QPushButton* Preview = nullptr;
    QPushButton* Print = nullptr;
    QPushButton* stdCloseBtn = nullptr;

    // A view on screen is brought to the front and converts as it comes there.
    void SetReconvert(bool on) override;
    bool Reconvert() const { return convert_; }
    // Rows the last conversion put into the grid.
    int RowsShown() const { return rows_; }

    // What the event-log list report reads.
    int RowCount() const override;
    int ColumnCount() const override;
    QString Cell(int column, int row) const override;
    QString Caption() const override;
    int BaseCaptionLength() const override;

    void FormActivate();
    void PreviewClick(QObject* sender);
    void stdCloseBtnClick(QObject* sender);

    // The text after "Log Uploaded: " for a packed upload stamp: the date and time in the list
    // format without seconds; empty for no stamp.
    static QString UploadStampText(qint32 packed);

protected:
    LogViewForm(const QString& registryName, int rowBytes, QWidget* parent);
    LoadedForm LoadView(const QString& resource, HandlerTable& handlers);

    void FormShow() override;
    int FormClose(int requested) override;
    bool event(QEvent* event) override;

    // The decoding of one conversion: Prepare gets the raw log and the count of its records and
    // may lower the count; Decode fills one zeroed row and says whether it is kept.
    virtual void Prepare(const TDataInfo& raw, int& count) = 0;
    virtual bool Decode(const uchar* record, int recordLength, uchar* row) = 0;
    virtual void Finish() {}
    // The conversion clears the flag before it starts (the wireless window) or leaves it set.
    virtual bool ConvertsOnce() const = 0;
    // Text after the upload stamp in the caption.
    virtual QString CaptionSuffix() const { return QString(); }
    // Rows the conversion adds after the records' (a note that the log is incomplete): their
    // count, asked after Prepare, and each row's filling.
    virtual int NoteRows() const { return 0; }
    virtual void DecodeNote(int, uchar*) {}

    // The lookup list of the event column for this conversion.
    void SetEventList(TParameter* column, const StringList& list);
    // A form-local list parameter's lines, empty when the form lacks it.
    StringList FormList(const char* name, bool range = false) const;
    QString UnknownEventText() const;
    static int CustomerPanelType();
    static QString CustomerVersion();

private:
    void convert();
    // Converts once the events queued now have run, unless the flag has been cleared meanwhile.
    void convertSoon();
    void showEmpty();

    const QString name_;
    const int rowBytes_;
    QString savedCaption_;
    bool convert_ = false;
    // The conversions so far, so that a conversion queued at the showing is dropped when an
    // activation converted first.
    quint64 conversions_ = 0;
    // "The log is empty!" was told since the view was shown or asked to convert again.
    bool emptyTold_ = false;
    bool printing_ = false;
    int rows_ = 0;
};

class TlgvTarsel_2 : public LogViewForm {
    Q_OBJECT
public:
    explicit TlgvTarsel_2(QWidget* parent = nullptr);

    QCheckBox* cbLogOrder = nullptr;

    void cbLogOrderClick(QObject* sender);
    bool Wireless() const override { return false; }

    // The text class of the last conversion.
    int TextClass() const { return decoder_.textClass; }

protected:
    void FormShow() override;
    void Prepare(const TDataInfo& raw, int& count) override;
    bool Decode(const uchar* record, int recordLength, uchar* row) override;
    void Finish() override;
    bool ConvertsOnce() const override { return false; }

private:
    void readNames();

    TarselLogLists lists_;
    TarselRecordDecoder decoder_;
};

class TlgvWLess_6 : public LogViewForm {
    Q_OBJECT
public:
    explicit TlgvWLess_6(QWidget* parent = nullptr);

    QPushButton* Save = nullptr;
    QPushButton* DevSignShowBut = nullptr;
    QLabel* LogProdSNLabel = nullptr;
    TColGrid* HWDevSignatures = nullptr;

    bool Wireless() const override { return true; }
    void SaveClick(QObject* sender);
    void DevSignShowButClick(QObject* sender);
    void LogBeforeSetText(QObject* sender, int column, int row, QString& text);
    void ShowDeviceSignatures();

    // The zone/user/device texts of the rows of the last conversion, row 1 first.
    const QStringList& RowTexts() const { return texts_; }
    const WLessLogState& ConversionState() const { return wdecoder_.state; }
    // The grid as the text file Save As writes; false, with the reason, when it cannot be
    // written (the file that was there stays as it was).
    bool SaveRows(const QString& path, QString* error) const;
    // The separator of the text file's fields: the platform's list separator.
    static QChar ListSeparator();

protected:
    void FormShow() override;
    void Prepare(const TDataInfo& raw, int& count) override;
    bool Decode(const uchar* record, int recordLength, uchar* row) override;
    void Finish() override;
    bool ConvertsOnce() const override { return true; }
    QString CaptionSuffix() const override;
    int NoteRows() const override;
    void DecodeNote(int i, uchar* row) override;

private:
    void loadWirelessLists();
    void prepareWireless(const TDataInfo& raw, int& count);
    bool decodeWireless(const uchar* record, int recordLength, uchar* row);
    void readSources();
    void fitHeightTo(const QWidget* bottom);
    void fitColumns(bool xl);

    bool xl_ = false;
    XlLogLists lists_;
    XlRecordDecoder decoder_;
    WLessLogLists wlists_;
    WLessRecordDecoder wdecoder_;
    QStringList texts_;
    // Rows that say what the log lacks, after the records' rows: event text and explanation.
    QList<QStringList> notes_;
    // The log map's row block the report cells read.
    const TDataInfo* rowBlock_ = nullptr;
};

}  // namespace pravel
