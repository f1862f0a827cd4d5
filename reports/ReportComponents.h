#pragma once

// The components of report forms: a report (TQuickRep) with its bands (TQRBand) holding labels,
// data-field texts, system data and shapes. They are plain objects, never shown: the report
// walks them when it generates its pages with the band layout engine. Geometry is in design
// pixels (96 per inch), scaled by the report's zoom; margins are in millimetres.

#include "foundation/FormLoader.h"
#include "platform/print/BandLayout.h"
#include "platform/print/PageStore.h"
#include "platform/db/DataSet.h"

#include <QDialog>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace pravel {

class TQuickRep;
class TQRBand;

// A data set by the name report forms give it ("RepHV", "Customer", "CPPar", "CPParFre",
// "frmFind.Sort"), or nullptr. The reports subsystem installs the program's; tests their own.
using ReportDataSetResolver = std::function<db::DataSet*(const QString& name)>;
void SetReportDataSetResolver(ReportDataSetResolver resolver);
db::DataSet* ResolveReportDataSet(const QString& name);

// What labels, texts and shapes share: their place in the band.
class TQRPrintable : public QObject {
    Q_OBJECT
public:
    explicit TQRPrintable(QObject* parent = nullptr) : QObject(parent) {}

    int Left = 0, Top = 0, Width = 0, Height = 0;  // design pixels; 0 width: as wide as needed
    bool Visible = true;
    int Frame = print::FrameNone;

    TQRBand* Band() const;
    TQuickRep* Report() const;
};

class TQRLabel : public TQRPrintable {
    Q_OBJECT
    // By name for the translation, which does not link the reports.
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TQRLabel(QObject* parent = nullptr) : TQRPrintable(parent) {}

    void SetCaption(const QString& caption) { caption_ = caption; }
    QString Caption() const { return caption_; }
    // The font the label prints with: its own, on the report's font family unless it names one.
    void SetFont(const QFont& font);
    QFont font() const;
    void SetFontName(const QString& family);
    void SetFontSize(double points);
    void SetBold(bool bold);

    Qt::Alignment Alignment = Qt::AlignLeft;
    bool AutoStretch = false;

    // The text printed for the current row.
    virtual QString PrintText() const { return caption_; }

private:
    QString caption_;
    QFont font_;
    bool familySet_ = false;
};

// The text of a field of a data set; without a data set of its own, of the report's.
class TQRDBText : public TQRLabel {
    Q_OBJECT
public:
    explicit TQRDBText(QObject* parent = nullptr) : TQRLabel(parent) {}

    void SetDataSetName(const QString& name) { dataSetName_ = name; }
    const QString& DataSetName() const { return dataSetName_; }
    void SetDataSet(db::DataSet* dataSet) { dataSet_ = dataSet; }
    // The data set the text reads: its own, by name, or the report's.
    db::DataSet* DataSet() const;
    QString DataField;

    QString PrintText() const override;

private:
    QString dataSetName_;
    QPointer<db::DataSet> dataSet_;
};

// The page number (after Text) or the date and time of printing.
class TQRSysData : public TQRLabel {
    Q_OBJECT
    Q_PROPERTY(QString Text MEMBER Text)
public:
    enum class Kind { PageNumber, DateTime };
    explicit TQRSysData(QObject* parent = nullptr) : TQRLabel(parent) {}
    Kind Data = Kind::PageNumber;
    QString Text;
};

// A vertical line, a horizontal line or a box.
class TQRShape : public TQRPrintable {
    Q_OBJECT
public:
    enum class Kind { VertLine, HorLine, Rectangle };
    explicit TQRShape(QObject* parent = nullptr) : TQRPrintable(parent) {}
    Kind Shape = Kind::Rectangle;
};

class TQRBand : public QObject {
    Q_OBJECT
public:
    explicit TQRBand(QObject* parent = nullptr) : QObject(parent) {}

    print::BandKind BandType = print::BandKind::Detail;
    int Height = 20;  // design pixels
    int Frame = print::FrameNone;
    // Runs before the band prints; clearing the flag leaves the band out.
    std::function<void(bool& printBand)> BeforePrint;

    TQuickRep* Report() const { return qobject_cast<TQuickRep*>(parent()); }
};

class TQuickRep : public QObject, public print::PrintableReport {
    Q_OBJECT
public:
    explicit TQuickRep(QObject* parent = nullptr);
    ~TQuickRep() override;

    // --- what the report prints
    void SetDataSetName(const QString& name) { dataSetName_ = name; }
    void SetDataSet(db::DataSet* dataSet) { dataSet_ = dataSet; }
    db::DataSet* DataSet() const;
    QString ReportTitle() const { return reportTitle_; }
    void SetReportTitle(const QString& title) { reportTitle_ = title; }

    int Columns = 1;
    double ColumnSpaceMm = 0;
    double TopMargin = 10, BottomMargin = 10, LeftMargin = 10, RightMargin = 10;  // millimetres
    int Zoom = 100;                                                               // per cent
    bool PrintIfEmpty = true;
    QString FontName = QStringLiteral("Arial");

    // Without a data set: called before each row; clearing the flag ends the rows.
    std::function<void(bool& moreData)> OnNeedData;
    // Runs before every generation (preview and print alike).
    std::function<void()> BeforePrint;
    // Runs when a preview of the report has closed.
    std::function<void()> AfterPreview;

    // The bands by kind, in declaration order.
    QList<TQRBand*> Bands() const;
    TQRBand* BandOf(print::BandKind kind) const;

    // --- generation
    // Generates every page at once.
    bool Prepare() override;
    // Generates the pages a few at a time from the event loop; the first page shows at once.
    // The page store (Pages()) exists from the start and tells of every new page.
    void StartPreviewGeneration();
    bool Generating() const { return bool(run_); }
    int PageCount() { return store_ ? store_->PageCount() : 0; }

    print::PageStore* Pages() override { return store_; }
    void ReleasePages() override;
    QString DocumentTitle() const override { return reportTitle_; }

    // The scale of design pixels to points, zoom included.
    double PointsPerPixel() const { return 72.0 / 96.0 * Zoom / 100.0; }

private:
    struct Run;
    void begin();
    // Prints up to maxRows rows; true when the report is complete.
    bool step(int maxRows);
    void finish();
    void fail(const QString& message);
    void stepFromTimer();
    print::PrintBand bandLayout(TQRBand* band) const;

    QString dataSetName_;
    QPointer<db::DataSet> dataSet_;
    QString reportTitle_;
    QPointer<print::PageStore> store_;
    std::unique_ptr<Run> run_;
    QTimer timer_;
};

// A report form: never shown itself, it holds the report component named "Report".
class TReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportForm(QWidget* parent = nullptr);
    ~TReportForm() override;

    TQuickRep* Report = nullptr;

protected:
    // Builds the form from its resource (the report components registered first) and finds
    // Report; a resource without one fails the load.
    LoadedForm LoadReportForm(const QString& resource, const HandlerTable& handlers);
};

// Registers the report components with the form loader. Runs once.
void RegisterReportComponents();

}  // namespace pravel
