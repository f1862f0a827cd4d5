/*
 * Turns report components described in form resources into printed pages. A load registers the
 * component classes, builds the report, its bands and their printables, and checks data set names,
 * which become data sets only when used. A run starts in begin, which opens the page store and the
 * data, goes on in step, which lays out one detail band per row for the writer, and ends in finish
 * or fail. Prepare drives the steps in one go, while StartPreviewGeneration makes the first page
 * and leaves the rest to a timer. Both share run_, which is null whenever no run is active, and
 * store_, which keeps the pages afterwards.
 */
#include "reports/ReportComponents.h"

#include "customers/Data1.h"
#include "customers/Find.h"
#include "foundation/FormLoader.h"
#include "foundation/Messages.h"
#include "platform/Clock.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"

#include <QElapsedTimer>

#include <mutex>

namespace pravel {

namespace {

// Asked before the built-in names, so it can add data sets or take the place of a built-in one;
// when empty, only the built-in names count.
ReportDataSetResolver g_resolver;

// The data sets of the data module that report forms name.
db::DataSet* programDataSet(const QString& name)
{
    // Names from form resources match in any letter case: "RepHV" and "rephv" give the same data
    // set.
    const QString n = name.toLower();
    // Tested ahead of Data1 because this data set belongs to the find form and can be had without
    // the data module.
    if (n == QLatin1String("frmfind.sort"))
        return frmFind ? frmFind->Sort : nullptr;
    if (!Data1)
        return nullptr;
    if (n == QLatin1String("rephv")) return Data1->RepHV;
    if (n == QLatin1String("customer")) return Data1->Customer;
    if (n == QLatin1String("cppar")) return Data1->CPPar;
    if (n == QLatin1String("cpparfre")) return Data1->CPParFre;
    return nullptr;
}

// Checks a name while a form loads. The built-in names pass even when their data module does not
// exist yet, since the data set itself is looked up only when used; keep the list in step with
// programDataSet.
bool knownDataSetName(const QString& name)
{
    static const QStringList known = {QStringLiteral("rephv"), QStringLiteral("customer"), QStringLiteral("cppar"),
                                      QStringLiteral("cpparfre"), QStringLiteral("frmfind.sort")};
    return known.contains(name.toLower()) || (g_resolver && g_resolver(name));
}

}  // namespace

void SetReportDataSetResolver(ReportDataSetResolver resolver)
{
    g_resolver = std::move(resolver);
}

// Returns null for an empty or unknown name and for a built-in one whose owner does not exist. A
// null from the resolver is no final answer: the built-in names are tried next.
db::DataSet* ResolveReportDataSet(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    if (g_resolver) {
        if (db::DataSet* ds = g_resolver(name))
            return ds;
    }
    return programDataSet(name);
}

// --- printables ------------------------------------------------------------------------------

TQRBand* TQRPrintable::Band() const
{
    // The band is simply the parent object, so a printable created outside a band gets null here
    // and belongs to no report.
    return qobject_cast<TQRBand*>(parent());
}

TQuickRep* TQRPrintable::Report() const
{
    TQRBand* band = Band();
    return band ? band->Report() : nullptr;
}

void TQRLabel::SetFont(const QFont& font)
{
    // Setting a whole font also fixes the family, so the report's FontName no longer applies to
    // this label.
    font_ = font;
    // A font sized in pixels reports a point size of -1; it gets 10 points here because the layout
    // scales point sizes.
    if (font_.pointSizeF() <= 0)
        font_.setPointSizeF(10);
    familySet_ = true;
}

// The family is looked up at each call until one is set on the label, so a later change of the
// report's FontName still reaches it. Size and bold do not count as setting the family.
QFont TQRLabel::font() const
{
    QFont f = font_;
    if (!familySet_) {
        const TQuickRep* report = Report();
        f.setFamily(report ? report->FontName : QStringLiteral("Arial"));
    }
    return f;
}

void TQRLabel::SetFontName(const QString& family)
{
    font_.setFamily(family);
    familySet_ = true;
}

void TQRLabel::SetFontSize(double points)
{
    font_.setPointSizeF(points > 0 ? points : 10);
}

void TQRLabel::SetBold(bool bold)
{
    font_.setBold(bold);
}

// Picks the source in the order own pointer, own name, report's data set. A name that is set but
// resolves to nothing gives null and does not fall back to the report's data set.
db::DataSet* TQRDBText::DataSet() const
{
    if (dataSet_)
        return dataSet_;
    if (!dataSetName_.isEmpty())
        return ResolveReportDataSet(dataSetName_);
    const TQuickRep* report = Report();
    return report ? report->DataSet() : nullptr;
}

// Reads the current row, so the result depends on where the data set stands when the band is laid
// out. A closed data set, an unknown field or an empty data set gives empty text, not an error.
QString TQRDBText::PrintText() const
{
    db::DataSet* ds = DataSet();
    if (!ds || !ds->Active() || DataField.isEmpty())
        return QString();
    if (db::Field* field = ds->FindField(DataField))
        return ds->IsEmpty() ? QString() : field->DisplayText();
    return QString();
}

// --- the report -----------------------------------------------------------------------------

struct TQuickRep::Run {
    // Built on the page store of the same run, so it has to go before the store is deleted.
    std::unique_ptr<print::ReportWriter> writer;
    // Not owned; null when the rows come from OnNeedData.
    db::DataSet* dataSet = nullptr;
    // True while a row is fetched but not yet printed, which is what keeps step going.
    bool hasRow = false;
    bool finished = false;
};

TQuickRep::TQuickRep(QObject* parent) : QObject(parent)
{
    // A single shot of zero length fires once the event loop is free; stepFromTimer starts it
    // again while rows remain.
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &TQuickRep::stepFromTimer);
}

TQuickRep::~TQuickRep()
{
    // The page store is a child object and is deleted later by the QObject destructor, so the
    // writer that uses it goes first.
    run_.reset();
}

// A pointer set directly wins over the name. The name is resolved at each call, so the data set
// may come into being after the form is loaded.
db::DataSet* TQuickRep::DataSet() const
{
    if (dataSet_)
        return dataSet_;
    return ResolveReportDataSet(dataSetName_);
}

QList<TQRBand*> TQuickRep::Bands() const
{
    QList<TQRBand*> out;
    for (QObject* child : children()) {
        if (auto* band = qobject_cast<TQRBand*>(child))
            out.append(band);
    }
    return out;
}

TQRBand* TQuickRep::BandOf(print::BandKind kind) const
{
    // The first band of a kind, in child order, is the one used; further bands of that kind are
    // not printed.
    for (TQRBand* band : Bands()) {
        if (band->BandType == kind)
            return band;
    }
    return nullptr;
}

// Takes a snapshot of the band with its texts as they are now. It must therefore be called anew
// for each row, after the band's BeforePrint, which may change captions or visibility.
print::PrintBand TQuickRep::bandLayout(TQRBand* band) const
{
    const double k = PointsPerPixel();
    print::PrintBand out;
    out.kind = band->BandType;
    out.height = band->Height * k;
    out.frame = band->Frame;
    for (QObject* child : band->children()) {
        auto* printable = qobject_cast<TQRPrintable*>(child);
        if (!printable || !printable->Visible)
            continue;
        print::PrintItem item;
        // Positions and sizes are in the form's pixels and relative to the band; k turns them into
        // points for the writer.
        item.rect = QRectF(printable->Left * k, printable->Top * k, printable->Width * k, printable->Height * k);
        item.frame = printable->Frame;
        if (auto* shape = qobject_cast<TQRShape*>(printable)) {
            item.kind = shape->Shape == TQRShape::Kind::VertLine  ? print::PrintItem::Kind::VLine
                        : shape->Shape == TQRShape::Kind::HorLine ? print::PrintItem::Kind::HLine
                                                                  : print::PrintItem::Kind::Box;
            // A line stands in the middle of its shape's box.
            if (item.kind == print::PrintItem::Kind::VLine && printable->Width > 0)
                item.rect.moveLeft(item.rect.left() + item.rect.width() / 2);
            out.items.append(item);
            continue;
        }
        auto* label = qobject_cast<TQRLabel*>(printable);
        if (!label)
            continue;
        item.kind = print::PrintItem::Kind::Text;
        QFont font = label->font();
        // Text shrinks or grows with the report's Zoom: a 10 point font at Zoom 80 is laid out at
        // 8 points.
        font.setPointSizeF(font.pointSizeF() * Zoom / 100.0);
        item.font = font;
        item.alignment = label->Alignment;
        // Stretching needs a width to fit the text into, so a label of width 0 is left without it.
        item.autoStretch = label->AutoStretch && printable->Width > 0;
        // A system field is also a label, so it is picked out here before the plain text case. It
        // goes to the writer as a field kind plus its Text, since the page number is not known
        // while the band is laid out.
        if (auto* sys = qobject_cast<TQRSysData*>(label)) {
            item.sys = sys->Data == TQRSysData::Kind::PageNumber ? print::SysField::PageNumber
                                                                 : print::SysField::DateTime;
            item.text = sys->Text;
        } else {
            item.text = label->PrintText();
        }
        out.items.append(item);
    }
    return out;
}

// Drops the pages and any run in progress. The timer stops first so that no further step comes,
// and the writer goes before the store it writes to.
void TQuickRep::ReleasePages()
{
    timer_.stop();
    run_.reset();
    if (store_)
        delete store_.data();
    store_ = nullptr;
}

void TQuickRep::begin()
{
    // Ends an earlier run and discards its pages, so the same report can be made again.
    ReleasePages();
    store_ = new print::PageStore(this);
    store_->SetDocumentTitle(reportTitle_);
    // Called before any band is laid out and before the data set is looked up, so the handler can
    // still change captions, margins or the data source.
    if (BeforePrint)
        BeforePrint();

    run_ = std::make_unique<Run>();
    print::PageSetup setup;
    setup.marginsMm = QMarginsF(LeftMargin, TopMargin, RightMargin, BottomMargin);
    setup.columns = Columns;
    setup.columnGapMm = ColumnSpaceMm;
    // The time is read once here, giving the whole report one date and time however long it takes.
    run_->writer = std::make_unique<print::ReportWriter>(*store_, setup, CurrentClock().LocalNow());
    // The repeating bands are laid out once, before the data set is opened or moved to its first
    // row, and not again for later pages.
    if (TQRBand* b = BandOf(print::BandKind::PageHeader))
        run_->writer->SetPageHeader(bandLayout(b));
    if (TQRBand* b = BandOf(print::BandKind::PageFooter))
        run_->writer->SetPageFooter(bandLayout(b));
    if (TQRBand* b = BandOf(print::BandKind::ColumnHeader))
        run_->writer->SetColumnHeader(bandLayout(b));

    // A data set takes precedence: OnNeedData is asked only when there is none. With neither, the
    // report has no rows.
    run_->dataSet = DataSet();
    if (run_->dataSet) {
        if (!run_->dataSet->Active())
            run_->dataSet->Open();
        run_->dataSet->First();
        run_->hasRow = !run_->dataSet->Eof();
    } else if (OnNeedData) {
        // The handler says whether a row is ready, first here and then after each row. Two rows
        // thus take three calls, answering true, true and false.
        bool more = false;
        OnNeedData(more);
        run_->hasRow = more;
    }
    // Ends the run before the title is printed, so an empty report has no pages. run_ is null
    // afterwards, which callers must allow for.
    if (!run_->hasRow && !PrintIfEmpty) {
        finish();
        return;
    }
    // Comes after the first row is fetched, so the title can show fields of that row. Its handler
    // can suppress it by setting print to false.
    if (TQRBand* title = BandOf(print::BandKind::Title)) {
        bool print = true;
        if (title->BeforePrint)
            title->BeforePrint(print);
        if (print)
            run_->writer->PrintTitle(bandLayout(title));
    }
}

// Prints up to maxRows rows and returns true once the report is complete or no run is active. With
// 3 rows and maxRows 2, the first call prints two and returns false, the second prints the last
// one, finishes and returns true.
bool TQuickRep::step(int maxRows)
{
    if (!run_ || run_->finished)
        return true;
    TQRBand* detail = BandOf(print::BandKind::Detail);
    for (int n = 0; n < maxRows && run_->hasRow; ++n) {
        // Without a detail band the rows are still passed through, so the run comes to its end.
        if (detail) {
            bool print = true;
            if (detail->BeforePrint)
                detail->BeforePrint(print);
            if (print)
                run_->writer->PrintDetail(bandLayout(detail));
        }
        // The next row is fetched right after printing, so the call that prints the last row also
        // finishes the report.
        if (run_->dataSet) {
            run_->dataSet->Next();
            run_->hasRow = !run_->dataSet->Eof();
        } else {
            bool more = false;
            if (OnNeedData)
                OnNeedData(more);
            run_->hasRow = more;
        }
    }
    if (run_->hasRow)
        return false;
    // With no rows and no title nothing may have started a page yet, and a report that prints when
    // empty must have one.
    if (PrintIfEmpty)
        run_->writer->EnsurePage();
    finish();
    return true;
}

void TQuickRep::finish()
{
    // A second call does nothing, so the writer is finished once per run.
    if (!run_ || run_->finished)
        return;
    run_->finished = true;
    timer_.stop();
    // The run goes before the store hears of the end, so that Generating() is false then.
    std::unique_ptr<Run> run = std::move(run_);
    run->writer->Finish();
}

// Ends a run after an exception. The pages made so far stay in the store, which is marked finished
// so that whoever shows them does not wait for more; the message comes last, when the run is
// already gone.
void TQuickRep::fail(const QString& message)
{
    timer_.stop();
    std::unique_ptr<Run> run = std::move(run_);
    run.reset();
    if (store_)
        store_->SetFinished();
    ShowExceptionMessage(message);
}

// Makes the whole report before returning. True means no error occurred, not that there are pages:
// an empty report without PrintIfEmpty also gives true.
bool TQuickRep::Prepare()
{
    try {
        begin();
        while (!step(1000)) {
        }
        return true;
    } catch (const db::DbError& e) {
        fail(e.Message());
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fail(QStringLiteral("The report could not be generated."));
    }
    return false;
}

void TQuickRep::StartPreviewGeneration()
{
    try {
        begin();
        // The first page is made at once so that the preview opens on it.
        while (run_ && store_->PageCount() == 0 && !step(20)) {
        }
        // run_ is null when the report already ended in begin or in the loop above; then nothing
        // is left for the timer.
        if (run_)
            timer_.start();
    } catch (const db::DbError& e) {
        fail(e.Message());
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fail(QStringLiteral("The report could not be generated."));
    }
}

// Exceptions are caught here because this runs straight from the event loop, which has no caller
// to handle them.
void TQuickRep::stepFromTimer()
{
    try {
        // Rows for a short slice of time, then the event loop has its turn again.
        QElapsedTimer slice;
        slice.start();
        bool done = false;
        // The time is checked between batches of 50 rows, so a slice can run over. If a batch
        // takes 8 ms, checks at 0, 8 and 16 ms let three batches run and the one at 24 ms stops.
        while (!done && slice.elapsed() < 20)
            done = step(50);
        if (!done && run_)
            timer_.start();
    } catch (const db::DbError& e) {
        fail(e.Message());
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fail(QStringLiteral("The report could not be generated."));
    }
}

// --- the components in form resources -------------------------------------------------------

namespace {

// The cast is unchecked: it relies on each setter being applied to objects of the class it is
// registered for, or of one derived from it.
template <class T>
T* as(QObject* o)
{
    return static_cast<T*>(o);
}

// Accepts one edge name or a list of them and joins their bits, so a list of left and top gives
// both edges. The names and edges arrays must keep the same order.
int frameOf(const FormProperty& p, FormBuildContext& c)
{
    static const QStringList names = {QStringLiteral("none"), QStringLiteral("left"), QStringLiteral("top"),
                                      QStringLiteral("right"), QStringLiteral("bottom"), QStringLiteral("box")};
    static const int edges[] = {print::FrameNone, print::FrameLeft, print::FrameTop, print::FrameRight,
                                print::FrameBottom, print::FrameBox};
    const QStringList items = p.value.IsList() ? c.List(p) : QStringList{c.Text(p)};
    int frame = 0;
    for (const QString& item : items) {
        const int i = names.indexOf(item.trimmed().toLower());
        // Fail must not return here, because an index of -1 cannot be used on the next line.
        if (i < 0)
            c.Fail(p.line, QStringLiteral("Frame takes %1").arg(names.join(QLatin1String(", "))));
        frame |= edges[i];
    }
    return frame;
}

Qt::Alignment alignmentOf(const FormProperty& p, FormBuildContext& c)
{
    static const QStringList names = {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right"),
                                      QStringLiteral("taLeftJustify"), QStringLiteral("taCenter"),
                                      QStringLiteral("taRightJustify")};
    static const Qt::Alignment values[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    // The six names are two spellings of three values in the same order, so the remainder folds
    // them: taCenter has index 4, and 4 % 3 = 1 is the centre.
    return values[c.Choice(p, names) % 3];
}

// Describes each class to the form loader: how to create it, which properties it takes and which
// events it binds. Base classes are registered before those that name them as base.
void registerAll()
{
    using P = const FormProperty&;
    using C = FormBuildContext&;

    ComponentClass report;
    report.name = QStringLiteral("TQuickRep");
    report.create = [](QObject* parent, C) -> QObject* { return new TQuickRep(parent); };
    report.properties = {
        {QStringLiteral("DataSet"), [](QObject* o, P p, C c) {
             const QString name = c.Text(p);
             // A misspelt name stops the load with its line number instead of giving an empty
             // report later.
             if (!knownDataSetName(name))
                 c.Fail(p.line, QStringLiteral("unknown data set %1").arg(name));
             as<TQuickRep>(o)->SetDataSetName(name);
         }},
        {QStringLiteral("Columns"), [](QObject* o, P p, C c) { as<TQuickRep>(o)->Columns = std::max(1, c.Int(p)); }},
        // Hundredths of a millimetre, so that 0.3 mm can be written.
        {QStringLiteral("ColumnSpace"), [](QObject* o, P p, C c) { as<TQuickRep>(o)->ColumnSpaceMm = c.Int(p) / 100.0; }},
        {QStringLiteral("TopMargin"), [](QObject* o, P p, C c) { as<TQuickRep>(o)->TopMargin = c.Int(p); }},
        {QStringLiteral("BottomMargin"), [](QObject* o, P p, C c) { as<TQuickRep>(o)->BottomMargin = c.Int(p); }},
        {QStringLiteral("LeftMargin"), [](QObject* o, P p, C c) { as<TQuickRep>(o)->LeftMargin = c.Int(p); }},
        {QStringLiteral("RightMargin"), [](QObject* o, P p, C c) { as<TQuickRep>(o)->RightMargin = c.Int(p); }},
        {QStringLiteral("Zoom"), [](QObject* o, P p, C c) {
             const int zoom = c.Int(p);
             if (zoom < 10 || zoom > 400)
                 c.Fail(p.line, QStringLiteral("Zoom must lie between 10 and 400"));
             as<TQuickRep>(o)->Zoom = zoom;
         }},
        {QStringLiteral("PrintIfEmpty"), [](QObject* o, P p, C c) { as<TQuickRep>(o)->PrintIfEmpty = c.Bool(p); }},
        {QStringLiteral("ReportTitle"), [](QObject* o, P p, C c) { as<TQuickRep>(o)->SetReportTitle(c.Text(p)); }},
        {QStringLiteral("FontName"), [](QObject* o, P p, C c) { as<TQuickRep>(o)->FontName = c.Text(p); }},
    };
    // The type given to Handler is the signature the handler must have, here one with a bool& for
    // the answer.
    report.events = {
        {QStringLiteral("OnNeedData"), [](QObject* o, P p, C c) {
             as<TQuickRep>(o)->OnNeedData = c.Handler<void(bool&)>(p);
         }},
        {QStringLiteral("BeforePrint"), [](QObject* o, P p, C c) {
             as<TQuickRep>(o)->BeforePrint = c.Handler<void()>(p);
         }},
        {QStringLiteral("AfterPreview"), [](QObject* o, P p, C c) {
             as<TQuickRep>(o)->AfterPreview = c.Handler<void()>(p);
         }},
    };
    RegisterComponentClass(report);

    ComponentClass band;
    band.name = QStringLiteral("TQRBand");
    band.create = [](QObject* parent, C c) -> QObject* {
        // Bands are found among the report's direct children, so one placed elsewhere would never
        // print.
        if (!qobject_cast<TQuickRep*>(parent))
            c.Fail(c.CurrentNode()->line, QStringLiteral("a band belongs in a TQuickRep"));
        return new TQRBand(parent);
    };
    band.properties = {
        {QStringLiteral("BandType"), [](QObject* o, P p, C c) {
             static const QStringList names = {QStringLiteral("Title"), QStringLiteral("PageHeader"),
                                               QStringLiteral("ColumnHeader"), QStringLiteral("Detail"),
                                               QStringLiteral("PageFooter")};
             // Parallel to names: the index chosen there picks the kind here, so both lists change
             // together.
             static const print::BandKind kinds[] = {print::BandKind::Title, print::BandKind::PageHeader,
                                                     print::BandKind::ColumnHeader, print::BandKind::Detail,
                                                     print::BandKind::PageFooter};
             as<TQRBand>(o)->BandType = kinds[c.Choice(p, names)];
         }},
        {QStringLiteral("Height"), [](QObject* o, P p, C c) { as<TQRBand>(o)->Height = std::max(0, c.Int(p)); }},
        {QStringLiteral("Frame"), [](QObject* o, P p, C c) { as<TQRBand>(o)->Frame = frameOf(p, c); }},
    };
    band.events = {
        {QStringLiteral("BeforePrint"), [](QObject* o, P p, C c) {
             as<TQRBand>(o)->BeforePrint = c.Handler<void(bool&)>(p);
         }},
    };
    RegisterComponentClass(band);

    // Has no create function, so it serves only as the base that gives the labels and shapes their
    // position, size, visibility and frame.
    ComponentClass printable;
    printable.name = QStringLiteral("TQRPrintable");
    printable.properties = {
        {QStringLiteral("Left"), [](QObject* o, P p, C c) { as<TQRPrintable>(o)->Left = c.Int(p); }},
        {QStringLiteral("Top"), [](QObject* o, P p, C c) { as<TQRPrintable>(o)->Top = c.Int(p); }},
        {QStringLiteral("Width"), [](QObject* o, P p, C c) { as<TQRPrintable>(o)->Width = std::max(0, c.Int(p)); }},
        {QStringLiteral("Height"), [](QObject* o, P p, C c) { as<TQRPrintable>(o)->Height = std::max(0, c.Int(p)); }},
        {QStringLiteral("Visible"), [](QObject* o, P p, C c) { as<TQRPrintable>(o)->Visible = c.Bool(p); }},
        {QStringLiteral("Frame"), [](QObject* o, P p, C c) { as<TQRPrintable>(o)->Frame = frameOf(p, c); }},
    };
    RegisterComponentClass(printable);

    // Shared by the printable classes below; the message takes the type from the node being built,
    // so it names the right component.
    const auto inBand = [](QObject* parent, C c) {
        if (!qobject_cast<TQRBand*>(parent))
            c.Fail(c.CurrentNode()->line, QStringLiteral("%1 belongs in a TQRBand").arg(c.CurrentNode()->type));
    };

    ComponentClass label;
    label.name = QStringLiteral("TQRLabel");
    label.base = QStringLiteral("TQRPrintable");
    label.create = [inBand](QObject* parent, C c) -> QObject* {
        inBand(parent, c);
        return new TQRLabel(parent);
    };
    label.properties = {
        {QStringLiteral("Caption"), [](QObject* o, P p, C c) { as<TQRLabel>(o)->SetCaption(c.Text(p)); }},
        {QStringLiteral("Alignment"), [](QObject* o, P p, C c) { as<TQRLabel>(o)->Alignment = alignmentOf(p, c); }},
        {QStringLiteral("FontName"), [](QObject* o, P p, C c) { as<TQRLabel>(o)->SetFontName(c.Text(p)); }},
        {QStringLiteral("FontSize"), [](QObject* o, P p, C c) {
             const int size = c.Int(p);
             // Refused here because SetFontSize would quietly turn such a size into 10 points.
             if (size <= 0)
                 c.Fail(p.line, QStringLiteral("FontSize must be positive"));
             as<TQRLabel>(o)->SetFontSize(size);
         }},
        {QStringLiteral("Bold"), [](QObject* o, P p, C c) { as<TQRLabel>(o)->SetBold(c.Bool(p)); }},
        {QStringLiteral("AutoStretch"), [](QObject* o, P p, C c) { as<TQRLabel>(o)->AutoStretch = c.Bool(p); }},
    };
    RegisterComponentClass(label);

    // Inherits the label's properties; DataSet may be left out, and the text then reads from the
    // report's data set.
    ComponentClass dbText;
    dbText.name = QStringLiteral("TQRDBText");
    dbText.base = QStringLiteral("TQRLabel");
    dbText.create = [inBand](QObject* parent, C c) -> QObject* {
        inBand(parent, c);
        return new TQRDBText(parent);
    };
    dbText.properties = {
        {QStringLiteral("DataSet"), [](QObject* o, P p, C c) {
             const QString name = c.Text(p);
             if (!knownDataSetName(name))
                 c.Fail(p.line, QStringLiteral("unknown data set %1").arg(name));
             as<TQRDBText>(o)->SetDataSetName(name);
         }},
        {QStringLiteral("DataField"), [](QObject* o, P p, C c) { as<TQRDBText>(o)->DataField = c.Text(p); }},
    };
    RegisterComponentClass(dbText);

    ComponentClass sysData;
    sysData.name = QStringLiteral("TQRSysData");
    sysData.base = QStringLiteral("TQRLabel");
    sysData.create = [inBand](QObject* parent, C c) -> QObject* {
        inBand(parent, c);
        return new TQRSysData(parent);
    };
    sysData.properties = {
        {QStringLiteral("Data"), [](QObject* o, P p, C c) {
             static const QStringList names = {QStringLiteral("PageNumber"), QStringLiteral("DateTime")};
             as<TQRSysData>(o)->Data = c.Choice(p, names) == 0 ? TQRSysData::Kind::PageNumber
                                                               : TQRSysData::Kind::DateTime;
         }},
        {QStringLiteral("Text"), [](QObject* o, P p, C c) { as<TQRSysData>(o)->Text = c.Text(p); }},
    };
    RegisterComponentClass(sysData);

    ComponentClass shape;
    shape.name = QStringLiteral("TQRShape");
    shape.base = QStringLiteral("TQRPrintable");
    shape.create = [inBand](QObject* parent, C c) -> QObject* {
        inBand(parent, c);
        return new TQRShape(parent);
    };
    shape.properties = {
        {QStringLiteral("Shape"), [](QObject* o, P p, C c) {
             static const QStringList names = {QStringLiteral("VertLine"), QStringLiteral("HorLine"),
                                               QStringLiteral("Rectangle")};
             // Same order as names above, which supplies the index.
             static const TQRShape::Kind kinds[] = {TQRShape::Kind::VertLine, TQRShape::Kind::HorLine,
                                                    TQRShape::Kind::Rectangle};
             as<TQRShape>(o)->Shape = kinds[c.Choice(p, names)];
         }},
    };
    RegisterComponentClass(shape);
}

}  // namespace

TReportForm::TReportForm(QWidget* parent) : QDialog(parent) {}

TReportForm::~TReportForm() = default;

LoadedForm TReportForm::LoadReportForm(const QString& resource, const HandlerTable& handlers)
{
    // The loader must know the report classes before it meets them in the resource, so
    // registration comes first.
    RegisterReportComponents();
    LoadedForm form = FormLoader::Load(this, resource, handlers);
    // The component must bear the name Report; without it the load ends in a FormError, so a form
    // that loaded has a report to print.
    Report = form.Get<TQuickRep>(QStringLiteral("Report"));
    if (!Report)
        throw FormError(resource, 1, QStringLiteral("the report form has no TQuickRep named Report"));
    return form;
}

void RegisterReportComponents()
{
    static std::once_flag once;
    // Every report form calls this, but the classes are registered once. If registration throws,
    // the flag stays unset and the next call tries again.
    std::call_once(once, registerAll);
}

}  // namespace pravel
