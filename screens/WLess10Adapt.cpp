// The version adaptation of the newest wireless screen: from the panel type and the features of
// the file's firmware, the overlays merged into ParamWLe10, the lists, chains, counts and
// addresses of its parameters, and the columns and rows of the grids.
//
// The map is shared for the whole run, so every run starts from the restore overlay and rebuilds
// every list it changes from scratch: what a file shows never depends on the file shown before.

#include "screens/WLess10.h"

#include "customers/Data1.h"
#include "foundation/StartupValues.h"
#include "foundation/Utils.h"
#include "mainwindow/Main.h"
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "screens/WLe10Temp.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>

namespace pravel {

namespace {

// A missing parameter, a negative index and an index past the end all give an empty text. Paired
// with addLine, which skips empty texts, a table that lacks the line leaves the target list as it
// was.
QString lineOf(const TParameter* p, int line)
{
    return p && line >= 0 && line < p->LookUpList().Count() ? p->LookUpList()[line] : QString();
}

// The split is at the last equals sign, so a caption that holds one itself survives: "A=B=3" gives
// "A=B". A line without the sign is returned whole.
QString nameOf(const QString& line)
{
    const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// Entries are found by the number they stand for and not by position, so earlier inserts and cuts
// in the same list do not shift the target.
void deleteValue(TParameter* p, int value)
{
    if (p)
        DeleteEntryByValue(&p->LookUpListRef(), value);
}

// There is no check for duplicates. Callers that may meet the value already in the list look for
// it with FindEntryByValue first, or clear or cut the list before adding.
void addLine(TParameter* p, const QString& line)
{
    if (p && !line.isEmpty())
        p->LookUpListRef().Add(line);
}

// The parameter an editor or grid of the form is bound to; the map parameter it is designed to
// be bound to while the form has no such control (hosts that adapt only the map).
TParameter* boundParam(QObject* control, TParameter* fallback)
{
    // The cast of a null control gives null, so a missing control, an unbound one and one of
    // another class all end at the fallback. Callers can therefore change the result directly, as
    // long as the fallback exists.
    if (auto* e = qobject_cast<TParEdit*>(control))
        return e->Parameter() ? e->Parameter() : fallback;
    if (auto* g = qobject_cast<TParamGrid*>(control))
        return g->Parameter() ? g->Parameter() : fallback;
    return fallback;
}

// Without a parameter the result is -1, which matches neither 0 nor 1. The partition test (== 0)
// then comes out false and the panel test in adaptZoneColumns (!= 1) comes out true.
int readInt(TParameter* p, int index = 1)
{
    return p ? p->GetIntValue(index) : -1;
}

}  // namespace

// The names of the main window's device-signature texts (built in where the screen stands alone).
QString TpanWLess_10::devSignName(int index)
{
    // The order is the index that adapt and adaptModuleRows use: 11 to 14 are Voice Memory to HA,
    // 24 to 27 the four numbered expanders, 30 the TU Interface, 33 to 36 CM, GPRS, LAN and Zone
    // Expander. An entry put in the middle would relabel the supervision rows.
    static const char* const texts[] = {
        "Name", "Abbreviation", "Version", "Language", "Defaults", "SWHW", "Features", "QZHF", "N/A",
        "Prod. SN:", "CP", "Voice Memory", "GSM", "PSTN", "HA", "WRKPD1", "WRKPD2", "WRKPD3", "WRKPD4",
        "WRKPD5", "WRKPD6", "WRKPD7", "WRKPD8", "LANVETO", "Zone Exp. 1", "Zone Exp. 2", "Zone Exp. 3",
        "Zone Exp. 4", "Voice Module", "External RF", "TU Interface", "QZHV", "CP QZHW Hex:", "CM", "GPRS",
        "LAN", "Zone Expander", "Language File", "Defaults File"};
    if (index < 0 || index >= int(std::size(texts)))
        return QString();
    return devSignText(index, texts[index]);
}

bool TpanWLess_10::feature(int n) const
{
    // The answer depends on version_, so adapt must store the new version before its first call
    // here; otherwise the flags would describe the firmware of the previous file.
    return VersionFeature(version_, n, PanelType());
}

void TpanWLess_10::HideByAccessLevel(int accessLevel)
{
    // The level is kept before the base class acts on it, so whatever runs from that call already
    // finds the new value in accessLevel_.
    accessLevel_ = accessLevel;
    PanelScreen::HideByAccessLevel(accessLevel);
}

void TpanWLess_10::setGridColumns(TParamGrid* g, int colCount)
{
    if (!g)
        return;
    // Loaded rebuilds the grid from the parameter chain, so the chain must be linked before this
    // method is called. The cut below only takes columns away; a chain shorter than colCount is
    // not widened.
    g->Loaded();
    if (g->ColCount() > colCount) {
        // The cursor leaves a column that is about to go. Col and Row count from the fixed cells,
        // while setCurrentCell counts from zero without them, hence the minus one; row 0 is raised
        // to 1 first so that the result is not negative.
        if (g->Col() >= colCount)
            g->setCurrentCell(qMax(g->Row(), 1) - 1, 0);
        // colCount includes the fixed column, which the table's own count does not: 4 asked for
        // means 3 data columns.
        g->setColumnCount(colCount - 1);
        g->AdjCellArea(false);
    }
    FitGridWidth(g);
}

void TpanWLess_10::setGridRows(TParamGrid* g, int rowCount)
{
    // A count below one would turn into a negative row count, so it is ignored. As with the
    // columns, the count includes the heading: 9 gives 8 data rows. Unlike setGridColumns, this
    // can also add rows.
    if (!g || rowCount < 1)
        return;
    g->setRowCount(rowCount - 1);
    g->AdjCellArea(false);
}

// --- adaptation --------------------------------------------------------------------------------

void TpanWLess_10::adapt(const QString& version)
{
    // 1. Flags of the firmware.
    version_ = version;
    const int t = PanelType();
    isGprs35_ = feature(35);
    // Feature 77 splits type 15 into an old and a new kind. One of the two flags holds for every
    // type 15 panel, so isT15_ is the plain test of the type.
    isT15Old_ = t == 15 && !feature(77);
    isT15New_ = t == 15 && feature(77);
    isT15_ = isT15Old_ || isT15New_;
    // This flag needs panel type 10, so it and isT15_ can never both be true. Later steps rely on
    // that where the two lines use the same address for different options.
    isT10Zyb_ = t == 10 && VersionFeature(version, 63, 10);
    f40_ = feature(40);
    f54_ = feature(54);
    // 2.
    collectRestackLists();
    // 3.
    ZoneColShift = 0;
    SetLoading(true);
    TParamGrid* zones = grid("Zones");
    if (zones)
        zones->UnSelAll();

    // 4. The base definitions of the map.
    merge("ParamWLe10Orig");
    dropZoneCellLists();
    QWidget* csGprs = widget("CSGPRSGrd");
    // While the GPRS box is showing, the reload is left to step 41, which first puts the grid into
    // the right box.
    if (TParamGrid* commun = grid("Commun"); commun && (!csGprs || csGprs->isHidden()))
        commun->Loaded();
    if (TParamGrid* mbPgm = grid("MB_PGM")) {
        // The Zyb line drops a line of its fixed texts; every run starts from the designed ones.
        if (!mbPgmFixedTaken_) {
            mbPgmFixed_ = mbPgm->FixedColText();
            mbPgmFixedTaken_ = true;
        }
        mbPgm->SetFixedColText(mbPgmFixed_);
        mbPgm->Loaded();
    }

    // These two lists are tables of captions picked by position throughout the run. They are read
    // here and never edited, so the indices stay valid from step to step.
    TParameter* misc = ownParam("MiscStrings");
    TParameter* desc = ownParam("Desc");
    TParameter* geAOExit = mapParam("GeAOExit");

    // 5. Base lists. The overlays merged later bring some of these lists back whole, so the
    // lists are cut again after each merge (the microphone list excepted: the GPRS layout keeps
    // its "Mic/Speaker" line).
    const auto baseLists = [&](bool first) {
        // Only the first two lines stay; adaptCp01Lists adds the rest once the firmware features
        // are decided. Cutting from the end makes a second pass over a list already cut do
        // nothing.
        StringList& swing = mapParam("SySwing")->LookUpListRef();
        while (swing.Count() > 2)
            swing.Delete(swing.Count() - 1);
        if (first)
            deleteValue(mapParam("CoMic"), 3);
        TParameter* bpEnId = mapParam("SyBpEnID");
        // The list is cleared before its three lines go in, so running this again after an overlay
        // merge gives the same three. adaptCp01Lists may later take the first two away.
        bpEnId->LookUpListRef().Clear();
        for (int i : {6, 7, 8})
            addLine(bpEnId, lineOf(misc, i));
        TParameter* zoType = mapParam("ZoType");
        deleteValue(zoType, 13);
        deleteValue(zoType, 14);
        // These three lose their own lines and take their choices from GeAOExit through the
        // look-up link. The Zyb line undoes this for SyGaCode, which then gets a list of its own.
        for (const char* name : {"ZoSwing", "ZoFArm", "SyGaCode"}) {
            TParameter* p = mapParam(name);
            p->LookUpListRef().Clear();
            p->SetLookUpGet(geAOExit);
        }
        TParameter* pgmTo = mapParam("SyPGM_TO");
        deleteValue(pgmTo, 15);
        deleteValue(pgmTo, 16);
        deleteValue(mapParam("SyDiArSta"), 2);
        TParameter* stdType = mapParam("SyStdTypeVal");
        deleteValue(stdType, 2);
        addLine(stdType, lineOf(misc, 33));
        deleteValue(stdType, 3);
        TParameter* siType = mapParam("SySiType");
        // This may run up to three times in one adaptation, after the base merge, the GPRS merge
        // and the Zyb merge, so the line for value 0 goes in only while it is absent. Type 15
        // takes it out again in step 46.
        if (FindEntryByValue(&siType->LookUpList(), 0) < 0)
            siType->LookUpListRef().Insert(0, lineOf(misc, 34));
    };
    baseLists(true);

    // 6. to 8.
    ruleInternetTab();
    // The lists are cut again only if the overlay was really merged; otherwise they still stand as
    // the first pass left them.
    if (GprsLayout() && merge("ParamWLeGPRS"))
        baseLists(false);
    ruleZone2WTab();

    // 9. to 11. The Zyb line.
    TParameter* zoSpeed = mapParam("ZoSpeed");
    // Both speed names are read before the Zyb overlay can replace the list, and are joined with
    // new values below. The Zyb line numbers them 0 and 1, the others 1 and 0, so the same stored
    // value means the opposite speed.
    const QString speed0 = zoSpeed->GetLookUpName(0);
    const QString speed1 = zoSpeed->GetLookUpName(1);
    TParamGrid* moduSV = grid("ModuSV");
    if (moduSV)
        moduSV->CellSetEnabled(1, 1, !isT10Zyb_, false);
    if (isT10Zyb_) {
        if (merge("ParamWLe10Zyb"))
            baseLists(false);
        TParameter* gaZyb = ownParam("SyGaCodeZyb");
        TParameter* zoRepeat = mapParam("ZoRepeat");
        // SetStrings replaces an existing entry, so an empty list gets its first line by adding
        // instead.
        if (zoRepeat->LookUpList().IsEmpty())
            addLine(zoRepeat, lineOf(gaZyb, 0));
        else
            zoRepeat->LookUpListRef().SetStrings(0, lineOf(gaZyb, 0));
        if (TParamGrid* mbPgm = grid("MB_PGM")) {
            mbPgm->Loaded();
            // The first text goes only when there are exactly two, so a grid designed with another
            // number of fixed texts keeps them all.
            if (mbPgm->FixedColText().Count() == 2) {
                StringList fixed = mbPgm->FixedColText();
                fixed.Delete(0);
                mbPgm->SetFixedColText(fixed);
            }
        }
        TParameter* gaCode = mapParam("SyGaCode");
        // The base lists linked this parameter to GeAOExit. The link is dropped before the Zyb
        // texts go in, so that the choices come from its own list.
        gaCode->LookUpListRef().Clear();
        gaCode->SetLookUpGet(nullptr);
        gaCode->SetLookUpList(gaZyb->LookUpList());
        // The line goes to the parameter the editor shows at this moment, which need not be the
        // map's SyDiArSta.
        addLine(boundParam(widget("SyDiArSta"), mapParam("SyDiArSta")), lineOf(desc, 4));
        zoSpeed->SetLookUpList(StringList{speed0 + QStringLiteral("=0"), speed1 + QStringLiteral("=1")});
        // The two features are tested separately: a firmware with both gets both extra lines, in
        // this order.
        if (feature(65))
            addLine(mapParam("FaFreq"), lineOf(desc, 14));
        if (feature(70))
            addLine(mapParam("FaFreq"), lineOf(desc, 16));
    } else {
        zoSpeed->SetLookUpList(StringList{speed0 + QStringLiteral("=1"), speed1 + QStringLiteral("=0")});
    }

    // 12. and 13.
    if (TParameter* x10 = mapParam("DeX10"); x10 && x10->LookUpList().IsEmpty()) {
        x10->SetLookUpGet(nullptr);
        StringList letters;
        for (int i = 0; i < 16; ++i)
            letters.Add(QString(QChar(u'A' + i)) + QLatin1Char('=') + QString::number(i));
        x10->SetLookUpList(letters);
    }
    setGridRows(grid("KPadSV"), 9);

    // 14. The 300 bps option follows the names block.
    if (LowCostPstnOption && MainForm && MainForm->LowCostPSTN) {
        // Bit 0 of byte 15 is stored inverted: a clear bit ticks the box. 0x02 gives a ticked box,
        // 0x03 an empty one. A missing or shorter block leaves the box as it was.
        TDataInfo* names = Block(QStringLiteral("Names"));
        if (names && names->Buffer().size() > 15)
            MainForm->LowCostPSTN->setChecked((uchar(names->Buffer()[15]) & 0x01) == 0);
    }

    // 15. The language list from the codes of the names block.
    {
        TParameter* syLang = mapParam("SyLang");
        StringList& lines = syLang->LookUpListRef();
        lines.Clear();
        TParameter* parLang = ownParam("ParLang");
        TDataInfo* namesBlock = Block(QStringLiteral("Names"));
        const QByteArray names = namesBlock ? namesBlock->Buffer() : QByteArray();
        // The four language codes stand in bytes 5 to 8. A byte beyond the end reads as 0xFF, so a
        // missing block looks like four unset slots and falls into the default branch below.
        const auto code = [&](int slot) { return 5 + slot < names.size() ? int(uchar(names[5 + slot])) : 0xFF; };
        bool allFF = true;
        bool allFE = true;
        for (int k = 0; k < 4; ++k) {
            allFF = allFF && code(k) == 0xFF;
            allFE = allFE && code(k) == 0xFE;
        }
        // With four equal codes of 0xFF or 0xFE there is nothing to choose between, and the list
        // holds only the first language line, with the value it has in ParLang. A mixture of the
        // two codes goes through the loop instead.
        if (allFF || allFE) {
            addLine(syLang, lineOf(parLang, 0));
        } else {
            bool zeroTaken = false;
            for (int k = 0; k < 4; ++k) {
                int n = code(k);
                if (n == 254) {
                    if (zeroTaken)
                        continue;
                    zeroTaken = true;
                    n = 0;
                }
                const QString line = lineOf(parLang, n);
                const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
                // The value written is the slot number and not the language code, so the parameter
                // selects one of the four slots. A line with no equals sign or no name before it
                // is dropped.
                if (eq >= 1)
                    lines.Add(line.left(eq) + QLatin1Char('=') + QString::number(k));
            }
        }
    }

    // 16. and 17.
    ruleLanguageEditors();
    BuildLanguageLists(false, true);
    // The level comes from a separate function for type 15, so levels of the two families should
    // not be compared without looking at isT15_.
    verLevel_ = isT15_ ? VersionLevel15(version) : VersionLevel10(version);
    hasExtSv_ = feature(29) ? 1 : 0;
    f34_ = feature(34);

    // 18. Fixed texts of the user rows.
    if (TParamGrid* users = grid("Users")) {
        TParameter* texts = ownParam("UsersFText");
        const auto name = [&](int i) { return texts ? texts->GetLookUpName(i) : QString(); };
        StringList fixed = users->FixedColText();
        // Entry 0 belongs to the heading row and is kept; the loop starts at 1, so that entry n is
        // the text of row n.
        if (fixed.IsEmpty())
            fixed.Add(QString());
        for (int r = 1; r < users->RowCount(); ++r) {
            const QString nr = QString::number(r);
            QString text;
            if (r == 1)
                text = QStringLiteral("01 ") + name(0);
            else if (r <= 9)
                text = QLatin1Char('0') + nr + QLatin1Char(' ') + name(1);
            else if (r <= 19)
                text = nr + QLatin1Char(' ') + name(1);
            else if (r <= 25)
                text = nr + QLatin1Char(' ') + name(2);
            else if (r <= 27)
                text = nr + QLatin1Char(' ') + name(3);
            else if (r <= 31)
                text = nr + QLatin1Char(' ') + name(r - 24);
            else if (r == 32)
                text = QStringLiteral("32 ") + name(8);
            else
                text = nr;
            // A list shorter than the row is padded, never written past its end.
            while (fixed.Count() < r)
                fixed.Add(QString());
            if (fixed.Count() == r)
                fixed.Add(text);
            else
                fixed.SetStrings(r, text);
        }
        users->SetFixedColText(fixed);
    }

    // 19. Partitions.
    partitionsOn_ = feature(59) && readInt(boundParam(widget("SyPartEn"), mapParam("SyPartEn"))) == 0;
    setPartitions(partitionsOn_);
    SetPartitionArmNames(partitionsOn_);

    // 20. and 21. Addresses of the packed values, from their base values every run.
    wle10::BitAddresses& a = wle10::Addresses();
    // The shared structure is reset first, so a field not assigned below returns to its base value
    // instead of keeping the one of the previous file.
    a = wle10::BitAddresses();
    const bool gprs = GprsLayout();
    a.callCont = gprs ? 780 : 246;
    a.skType = gprs ? 704 : 182;
    a.kfType = gprs ? 706 : 184;
    a.evGrpRep = gprs ? 788 : 252;
    // The cut-off editors change parameter with the layout, and Loaded must follow SetParameter so
    // that they show the value of the new one.
    if (TParEdit* m = edit("SyCutOffTimeM")) {
        m->SetParameter(mapParam(gprs ? "SySCOTimeM" : "SySCOTempTimeM"));
        m->Loaded();
    }
    if (TParEdit* s = edit("SyCutOffTimeS")) {
        s->SetParameter(mapParam(gprs ? "SySCOTimeS" : "SySCOTempTimeS"));
        s->Loaded();
    }
    if (auto* label = Get<QLabel>(QStringLiteral("SyCutOffLbl")))
        label->setText(nameOf(lineOf(desc, gprs ? 6 : 5)));
    // Feature 38 is the customer record's version field, which is the text passed in.
    const bool f38 = feature(38);
    // With feature 34 or 38 both bytes lie one lower, 4074 and 4075 instead of 4075 and 4076. The
    // two values must move together, as they stay neighbours in both cases.
    a.kpdSv = f34_ || f38 ? 4074 : 4075;
    a.modSv = f34_ || f38 ? 4075 : 4076;

    // 22. to 24.
    ruleLanAndWiFi();
    DeriveTempValues();
    ruleFactoryAndSirens();

    // 25. Fixed texts of the module supervision.
    if (moduSV) {
        // The heading text is kept and twelve row names follow, the four numbered expanders first.
        // adaptModuleRows depends on this order: it removes exactly entries 1 to 4 when those rows
        // do not apply.
        StringList fixed;
        fixed.Add(moduSV->FixedColText().IsEmpty() ? QString() : moduSV->FixedColText()[0]);
        for (int i : {24, 25, 26, 27, 11, 12, 13, 14, 28, 29, 30, 31})
            fixed.Add(devSignName(i));
        moduSV->SetFixedColText(fixed);
    }

    // 26. The outputs of the zone expanders.
    ruleExpanderPgm();
    // A hidden grid is re-read as well: its rows follow the item count the restore put back.
    if (TParamGrid* zePgm = grid("ZE_PGM")) {
        // The item count is set before Loaded because the rows are built from it. Rows 1 and 2
        // then follow the expander test with 1, rows 3 and 4 the one with 9; all four cells of a
        // row are switched together.
        if (!zePgm->isHidden() && feature(66)) {
            mapParam("SyPGM_TO2")->SetItemCount(4);
            zePgm->Loaded();
            for (int r = 1; r <= 4 && r < zePgm->RowCount(); ++r) {
                const bool on = HasWirelessExpander(version, r <= 2 ? 1 : 9);
                for (int c = 1; c <= 4 && c < zePgm->ColCount(); ++c)
                    zePgm->CellSetEnabled(c, r, on, false);
            }
        } else {
            zePgm->Loaded();
        }
    }

    // 27. to 29.
    ruleZoneControls();
    // This must come before step 30: it may set ZoneColShift to -2, and the cells switched there
    // are counted from that shift.
    adaptZoneColumns(partitionsOn_);

    // 30. Zone rows beyond the 32 wireless zones.
    if (zones) {
        // The shift is 0, or -2 when adaptZoneColumns has put the partition column into the chain.
        // Column 10 of the plain layout is then column 8.
        const int s = ZoneColShift;
        for (int r = 33; r < zones->RowCount(); ++r) {
            zones->CellSetEnabled(10 + s, r, isT15_, false);
            if (isT15_)
                zones->CellSetEnabled(9 + s, r, false, false);
            // The last two columns exist only in the wider layouts. Without feature 54 both are
            // enabled in these rows. With it only the Zyb line keeps them, and the first of the
            // two is off for a zone whose type is 13.
            if (11 + s < zones->ColCount()) {
                const bool zyb13 = isT10Zyb_ && mapParam("ZoType")->GetIntValue(r) != 13;
                zones->CellSetEnabled(11 + s, r, zyb13 || !f54_, false);
                zones->CellSetEnabled(12 + s, r, isT10Zyb_ || !f54_, false);
            }
        }
    }

    // 31. and 32.
    if (QWidget* zePgm = widget("ZE_PGM"))
        EnableControl(zePgm, false);
    // The main window's signature display sets the flag when the file's signatures name a TU
    // interface.
    sigDevFlag_ = false;
    if (MainForm)
        MainForm->ShowDevSignatures();
    // The flag is cleared before the display call, so it tells about this file only, and firmware
    // with feature 35 drops it again. Both must happen before the voice message page is chosen
    // just below.
    sigDevFlag_ = sigDevFlag_ && !isGprs35_;
    ruleCmsReport();
    FillProtocolList();
    VoiceMessGrdEnter(widget(sigDevFlag_ ? "PravelInter" : "ServInter"));

    // 33. and 34.
    if (moduSV && feature(31)) {
        // With the extended supervision 12 rows are asked for, which is eleven names and takes in
        // the TU Interface at the end of the full list. Without it the grid has five rows, and the
        // TU Interface is put in front of the others.
        if (hasExtSv_) {
            setGridRows(moduSV, 12);
        } else {
            setGridRows(moduSV, 6);
            StringList fixed = moduSV->FixedColText();
            fixed.Insert(qMin(1, fixed.Count()), devSignName(30));
            moduSV->SetFixedColText(fixed);
        }
    }
    FillInterfaceList(mapParam("CoInterf"));
    if (TParamGrid* users = grid("Users"); users && USEdition) {
        // In this edition the second column of user rows 1 to 29 cannot be edited; the rows from
        // 30 on keep their state.
        for (int r = 1; r <= 29 && r < users->RowCount(); ++r)
            users->CellSetEnabled(2, r, false, false);
    }

    // 35. The RF trouble tones.
    {
        QWidget* rfTrTo = widget("SyRFTrTo");
        EnableControl(rfTrTo, feature(33) || (isGprs35_ && feature(41)));
        TParameter* p = boundParam(rfTrTo, mapParam("SyRFTrTo"));
        // The option has three possible places: 164 with extended supervision, 165 in the plain
        // layout, and in the GPRS layout without extended supervision the address and mask it
        // already has.
        if (hasExtSv_) {
            p->SetAddress(164);
            p->SetBoolinMask(QStringLiteral("01000000"));
        } else if (!gprs) {
            p->SetAddress(165);
            p->SetBoolinMask(QStringLiteral("00010000"));
        }
    }

    // 36. to 39.
    ruleCp01Controls();
    adaptCp01Lists();
    ruleTelephonesTab();
    ruleFactoryAndSystem();

    // 40. Communication column and the SIM texts.
    {
        // The three SIM texts move as one block: the message number lies 16 below the credit
        // number and the provider 16 above it. Base 3360 gives 3344 and 3376, base 3427 gives 3411
        // and 3443.
        const int cre = isT15New_ ? 3427 : 3360;
        mapParam("TeSimCreTe")->SetAddress(cre);
        mapParam("TeSimProvTe")->SetAddress(cre + 16);
        mapParam("TeSimCreMsg")->SetAddress(cre - 16);
        // Feature 39 is needed in every case. Firmware with feature 35 must also have feature 41,
        // unless it belongs to the Zyb line.
        const bool tel = feature(39) && (isT10Zyb_ || !isGprs35_ || feature(41));
        mapParam("DeHASMS")->SetParamName(nameOf(lineOf(misc, tel ? 10 : 9)));
        mapParam("CoAccType")->SetLookUpList(StringList{lineOf(misc, 11), lineOf(misc, 12)});
        ruleCommunicationColumn();
    }

    // 41. The telephone grids: the GPRS one in the place of the plain one. The restore overlay
    // gives the account its plain chain back every run, so the account type follows it whenever
    // the GPRS grid shows, not only when it has just appeared.
    if (gprs)
        mapParam("CoAccount")->SetNextColParam(mapParam("CoAccType"));
    if (auto* gprsBox = widget("CSGPRSGrd")) {
        QWidget* csGrd = widget("CSGrd");
        TParamGrid* commun = grid("Commun");
        // Both boxes stand on the form as designed: the first adaptation already shows only
        // the one of the layout, whichever layout it is.
        if (gprsBox->isHidden() == gprs || !csGrd || csGrd->isHidden() != gprs) {
            ShowControl(gprsBox, gprs);
            ShowControl(csGrd, !gprs);
            show("VD_Set", !gprs);
            if (commun) {
                QWidget* home = gprs ? gprsBox : csGrd;
                if (home && commun->parentWidget() != home) {
                    // The one grid is moved between the boxes rather than kept twice. Qt hides a
                    // widget when its parent changes, so it needs the explicit show afterwards.
                    commun->setParent(home);
                    if (home->layout())
                        home->layout()->addWidget(commun);
                    commun->show();
                }
            }
        }
        if (commun)
            commun->Loaded();
        // The GPRS box has labels of its own, which take over the texts of the plain box, so that
        // captions set there appear in both layouts.
        if (!gprsBox->isHidden()) {
            const auto copy = [this](const char* to, const char* from) {
                auto* l = Get<QLabel>(QLatin1String(to));
                auto* f = Get<QLabel>(QLatin1String(from));
                if (l && f)
                    l->setText(f->text());
            };
            copy("CSNoGPRSLbl", "CSNoLbl");
            copy("CSNoTeGPRSLbl", "CSNoTeLbl");
            auto* g = qobject_cast<QGroupBox*>(gprsBox);
            auto* c = qobject_cast<QGroupBox*>(csGrd);
            if (g && c)
                g->setTitle(c->title());
        }
    }

    // 42. and 43.
    ruleSoftwareUpdate();
    adaptZoneTypes();

    // 44. Minimum values of the two-part time-outs.
    sdcMin_ = mapParam("CoSDC_TOut")->MinValue();
    if (QWidget* ss = widget("SDC_TOutSS"); ss && ss->hasFocus())
        if (QWidget* mm = widget("SDC_TOutMM"))
            mm->setFocus();
    ruleNoMotionTimeout();
    // This is read after ruleNoMotionTimeout, so that the kept limit is the one in force once that
    // rule has run.
    nmMin_ = mapParam("GeNMTiOutInMins")->MinValue();
    if (feature(47)) {
        if (QWidget* mm = widget("GeNMTiOut_MM"); mm && mm->hasFocus())
            if (QWidget* hh = widget("GeNMTiOut_HH"))
                hh->setFocus();
    }

    // 45.
    if (feature(51) || isT15_)
        mapParam("SyWIATimeH")->SetMinValue(2);
    for (const char* name : {"TiSVH", "TiSVFirH"})
        if (TParEdit* e = edit(name))
            e->UpdateHint();

    // 46. to 49.
    ruleCamerasAndSpeedDial();
    {
        TParameter* stdType = mapParam("SyStdTypeVal");
        if (isT15_) {
            // Type 15 cuts the standards list again: value 2 goes, and feature 81 adds a line from
            // the message list and shows the box that belongs to it. Without a message list the
            // text is empty and nothing is added.
            deleteValue(stdType, 2);
            if (feature(81)) {
                addLine(stdType, Msges() ? lineOf(Msges(), 31) : QString());
                show("BS8243Gbx", true);
            }
            deleteValue(mapParam("SySiType"), 0);
        }
        if (auto* box = Get<QGroupBox>(QStringLiteral("SK_KF_GrpBox")))
            box->setTitle(QLatin1Char(' ') + Msg(isT15_ ? 23 : 22) + QLatin1Char(' '));
        ruleType15();
    }
    {
        TParameter* autoReg = mapParam("SyAutoReg");
        // Both address and mask are written on every run, for either outcome, because the map is
        // shared. The Zyb line and type 15 both use bit 00000001 of byte 685, for different
        // options; they do not clash, as a panel is never both.
        const bool zyb78 = isT10Zyb_ && feature(78);
        autoReg->SetAddress(zyb78 ? 685 : 676);
        autoReg->SetBoolinMask(QLatin1String(zyb78 ? "00000001" : "00000100"));
        TParameter* cidSpace = mapParam("SyCIDSpace");
        cidSpace->SetAddress(isT15_ ? 685 : 780);
        cidSpace->SetBoolinMask(QLatin1String(isT15_ ? "00001000" : "00000001"));
        if (isT15_) {
            TParameter* alMem = mapParam("SyAlMemRes");
            alMem->SetAddress(685);
            alMem->SetBoolinMask(QStringLiteral("00000001"));
        }
        // One caption serves the event parameter and the title of its box, so the two cannot
        // differ.
        const QString power = nameOf(lineOf(desc, isT10Zyb_ && feature(80) ? 23 : 22));
        mapParam("EvAccG5")->SetParamName(power);
        if (auto* box = Get<QGroupBox>(QStringLiteral("PowerEG")))
            box->setTitle(QLatin1Char(' ') + power + QLatin1Char(' '));
        ruleSystemOptions();
    }
    ruleFactoryColumn();

    // 50. The keypad volume.
    if (TParEdit* vol = edit("ArmSpVol")) {
        // The editor is bound to another parameter on the Zyb line. It is reloaded only when the
        // binding changes.
        TParameter* p = mapParam(isT10Zyb_ ? "SyCPSpkVol" : "SySpkBeepVol");
        if (vol->Parameter() != p) {
            vol->SetParameter(p);
            vol->Loaded();
        }
    }
    show("WKPSVolGrd", isT10Zyb_);

    // 51. and 52.
    ruleInternetPage();
    if (feature(73))
        mapParam("InProHost")->SetAddress(897);
    // Zero is accepted only on the Zyb line with feature 64; everywhere else the smallest value is
    // 1, and it is written again each run to undo the other case.
    mapParam("ZoAlDe")->SetMinValue(isT10Zyb_ && feature(64) ? 0 : 1);

    // 53. Expanders and the sensor column of the 2WRF zones.
    ruleExpanders();
    {
        QWidget* expGrp = widget("WLExpDeGrp");
        // Whether the expander box shows decides the next column; without the form, feature 66
        // decides instead. ruleExpanders must have run before this is read.
        const bool expShown = expGrp ? !expGrp->isHidden() : feature(66);
        TParameter* zoLed = mapParam("ZoLED");
        TParameter* next = mapParam(expShown ? "ZoSens" : "ZoPCou");
        if (zoLed->NextColParam() != next) {
            zoLed->SetNextColParam(next);
            if (TParamGrid* zonesWL = grid("ZonesWL")) {
                // The cursor goes to the first column before the reload, since the column it stood
                // in may not exist in the new chain.
                zonesWL->SetCol(1);
                zonesWL->Loaded();
            }
        }
    }

    // 54. and 55.
    if (auto* label = Get<QLabel>(QStringLiteral("LblRegDev")))
        label->setText(Msg(isT10Zyb_ ? 28 : 27));
    {
        const int n = isT10Zyb_ && feature(68) ? 12 : 16;
        TParameter* smKey = mapParam("DeSmKey");
        // The restore overlay puts both counts back every run, so the grids are re-read every
        // run, not only when the count changes.
        smKey->SetItemCount(n);
        mapParam("RNSkey")->SetItemCount(n);
        for (const char* name : {"DeSKey", "SKeyRN"})
            if (TParamGrid* g = grid(name))
                g->Loaded();
        ruleSirens();
        if (moduSV && isT10Zyb_ && moduSV->RowCount() > 2)
            moduSV->SetRow(2);
    }

    // 56. to 58.
    adaptDeviceReportColumns();
    adaptRegistrationEditors();
    {
        TDataInfo* image = Block(QStringLiteral("ParData"));
        const QByteArray bytes = image ? image->Buffer() : QByteArray();
        // Bytes 998 to 1007 are copied, which needs a block of at least 1008. In every other case
        // ten zero bytes are kept, so the copy always has ten bytes and its readers need no length
        // check.
        bytes998Copy_ = isT10Zyb_ && feature(72) && bytes.size() >= 1008 ? bytes.mid(998, 10) : QByteArray(10, '\0');
    }

    // 59. to 61.
    adaptCameras();
    ruleEventPanels();
    adaptEventGroupReports();
    if (TParamGrid* g = grid("EvAccGrGrd"))
        g->setToolTip(Msg(30));
    if (feature(84))
        addLine(mapParam("SyStdTypeVal"), Msges() ? lineOf(Msges(), 32) : QString());
    adaptZonesWLColumns();
    // The designed widths cut "Enabled" and the longer captions in the font of this desktop.
    WidenColumnsToTexts(grid("Zones"));
    WidenColumnsToTexts(grid("ZonesWL"));
    tellUnknownFirmware();
}

// --- steps with tables -----------------------------------------------------------------------

void TpanWLess_10::setPartitions(bool on)
{
    TParamGrid* users = grid("Users");
    TParamGrid* deKFob = grid("DeKFob");
    TParamGrid* deSKey = grid("DeSKey");
    // The smart key grid is the pattern for the widths of the key fob grid. Without that grid, or
    // without the column, the result is 0, which setWidth ignores, so the other grid keeps its own
    // widths.
    const auto sk = [&](int c) {
        return deSKey && c < deSKey->ColWidths().size() ? deSKey->ColWidths()[c] : 0;
    };
    const auto widthsOf = [](TParamGrid* g) { return g ? g->ColWidths() : QList<int>(); };
    const auto setWidth = [](TParamGrid* g, int c, int w) {
        if (!g || w <= 0)
            return;
        QList<int> widths = g->ColWidths();
        // Missing entries are filled with the default width, so that column c can be set even if
        // the list stops before it.
        while (widths.size() <= c)
            widths.append(g->DefaultColWidth());
        widths[c] = w;
        g->SetColWidths(widths);
    };
    if (on) {
        // The partition column is added by linking the chain. The link and the widths come before
        // setGridColumns, which reloads the grid from the chain and then fits its total width.
        mapParam("UserCode")->SetNextColParam(mapParam("UserPart"));
        if (users) {
            setWidth(users, 3, widthsOf(users).value(2));
            setGridColumns(users, 4);
        }
        if (users) {
            // User row 1 and rows 28 to 32 have no partition choice, so their cells in the new
            // column are disabled.
            users->CellSetEnabled(3, 1, false, false);
            for (int r = 28; r <= 32; ++r)
                users->CellSetEnabled(3, r, false, false);
        }
        mapParam("DeKFB2")->SetNextColParam(mapParam("DeKFPart"));
        if (deKFob) {
            setWidth(deKFob, 0, sk(0));
            setWidth(deKFob, 2, sk(2));
            // Column 1 takes half the width of its counterpart in the smart key grid, which leaves
            // room for the additional button column.
            setWidth(deKFob, 1, sk(1) / 2);
            setWidth(deKFob, 5, sk(2));
            setGridColumns(deKFob, 6);
        }
        mapParam("DeSKType")->SetNextColParam(mapParam("DeSKPart"));
        if (deSKey) {
            setWidth(deSKey, 3, sk(2));
            setGridColumns(deSKey, 4);
        }
        return;
    }
    // Switching partitions off must cut the links explicitly: merging the restore overlay does not
    // end a chain, so the column of an earlier file would stay.
    mapParam("UserCode")->SetNextColParam(nullptr);
    // Type 15 leaves the second button out of the chain; it keeps no partition link either.
    mapParam("DeKFB2")->SetNextColParam(nullptr);
    if (users)
        users->Loaded();
    if (isT15_) {
        // Type 15 goes from the fob type straight to its output and skips the button columns,
        // which makes 4 columns with the fixed one instead of 5.
        mapParam("DeKFType")->SetNextColParam(mapParam("DeKF_PGM"));
        if (deKFob) {
            for (int c = 0; c <= 2; ++c)
                setWidth(deKFob, c, sk(c));
            setWidth(deKFob, 3, sk(2));
            setGridColumns(deKFob, 4);
        }
        hideSmartKeyBox();
    } else {
        mapParam("DeKFB2")->SetNextColParam(nullptr);
        if (deKFob) {
            setWidth(deKFob, 0, sk(0));
            setWidth(deKFob, 2, sk(2));
            setWidth(deKFob, 1, sk(1) / 2);
            setGridColumns(deKFob, 5);
        }
    }
    mapParam("DeSKType")->SetNextColParam(nullptr);
    if (deSKey)
        deSKey->Loaded();
}

void TpanWLess_10::adaptZoneColumns(bool partitionsOn)
{
    TParamGrid* zones = grid("Zones");
    QWidget* zePgm = widget("ZE_PGM");
    // Without the form the grid is shown exactly when its rule says so.
    const bool zePgmShown = zePgm ? !zePgm->isHidden() : (hasExtSv_ || f54_);
    TParameter* zoLCD = mapParam("ZoLCD");
    TParameter* zoType = mapParam("ZoType");
    TParameter* zoSpeed = mapParam("ZoSpeed");
    TParameter* zoRepeat = mapParam("ZoRepeat");
    TParameter* zoLoop = mapParam("ZoLoop");

    // The short layout: without the expander outputs and not type 15, the chain ends early, the
    // type uses four bits and there are 33 items. adaptModuleRows then finishes the supervision
    // rows and the factory addresses, so the rest of the method is left out.
    if (!zePgmShown && !isT15_) {
        zoRepeat->SetNextColParam(nullptr);
        zoType->SetNextColParam(mapParam("ZoArmPe"));
        zoType->SetBoolinMask(QStringLiteral("00001111"));
        zoSpeed->SetNextColParam(nullptr);
        zoLCD->SetItemCount(33);
        if (zones) {
            setGridColumns(zones, ColumnCountOf(zoLCD));
            for (int r = 1; r <= 32 && r < zones->RowCount(); ++r)
                zones->CellSetEnabled(10 + ZoneColShift, r, true, false);
        }
        adaptModuleRows(true);
        return;
    }
    // From here on the links are written for both outcomes. Type 15 runs ZoFArm, ZoRepeat, ZoLoop
    // and, with feature 81, ZoAlaConf; the others pass through ZoSwing after ZoFArm and continue
    // from ZoLoop to ZoSpeed.
    zoRepeat->SetNextColParam(zoLoop);
    if (isT15_) {
        mapParam("ZoFArm")->SetNextColParam(zoRepeat);
        zoLoop->SetNextColParam(feature(81) ? mapParam("ZoAlaConf") : nullptr);
    } else {
        mapParam("ZoFArm")->SetNextColParam(mapParam("ZoSwing"));
        zoLoop->SetNextColParam(zoSpeed);
    }
    if (partitionsOn) {
        zoType->SetNextColParam(mapParam("ZoPart"));
        // ZoPart takes the place of ZoArmPe behind the type, and the columns after it stand two
        // places further left. Code that addresses zone columns by number must add this shift.
        ZoneColShift = -2;
    } else {
        zoType->SetNextColParam(mapParam("ZoArmPe"));
    }
    if (feature(61) || isT10Zyb_) {
        // Feature 61 and the Zyb line have one more column behind the speed and a type of four
        // bits; the others end at the speed and use five bits for the type. An existing link is
        // kept.
        if (!zoSpeed->NextColParam())
            zoSpeed->SetNextColParam(mapParam("ZoBulRep"));
        zoType->SetBoolinMask(QStringLiteral("00001111"));
    } else {
        zoType->SetBoolinMask(QStringLiteral("00011111"));
        zoSpeed->SetNextColParam(nullptr);
    }
    // The columns are counted only now, when the whole chain is linked; counting earlier would
    // give the length of a half-built chain.
    const int cols = ColumnCountOf(zoLCD);
    SetZonesColWidths(cols);
    // The address must be set before the panel type is read two lines below, or the value would
    // come from the wrong byte.
    if (feature(38))
        boundParam(widget("CPType"), mapParam("FaCPType"))->SetAddress(4063);
    const bool more = f54_ || isT15_ || readInt(boundParam(widget("CPType"), mapParam("FaCPType"))) != 1;
    // The item count is 32 only when the panel type reads 1 and neither feature 54 nor type 15
    // applies. Otherwise it is 33, or 34 on the Zyb line. An unreadable type counts as not 1.
    zoLCD->SetItemCount(more ? (isT10Zyb_ ? 34 : 33) : 32);
    if (zones)
        setGridColumns(zones, cols);
    UpdateZoneCells();
    // Here the supervision keeps its full list of names, 11 rows with the heading, so
    // adaptModuleRows with its cut of the four expanders is not called. The microphone line that
    // the base lists removed comes back, unless the list has that value already.
    if (!f54_ && !isT15_) {
        setGridRows(grid("ModuSV"), 11);
        // The GPRS layout's list keeps its own line of that value.
        if (TParameter* mic = mapParam("CoMic"); FindEntryByValue(&mic->LookUpList(), 3) < 0)
            addLine(mic, lineOf(ownParam("MiscStrings"), 5));
        setFactoryAddresses(feature(38) ? 4063 : 4064);
        return;
    }
    adaptModuleRows(false);
}

void TpanWLess_10::adaptModuleRows(bool)
{
    TParamGrid* moduSV = grid("ModuSV");
    const auto insertLine1 = [&](const QString& text) {
        if (!moduSV)
            return;
        StringList fixed = moduSV->FixedColText();
        fixed.Insert(qMin(1, fixed.Count()), text);
        moduSV->SetFixedColText(fixed);
    };
    if (moduSV) {
        // The four numbered expanders are taken out from entry 1 on; entry 0, the heading, stays.
        // What remains starts with Voice Memory, GSM, PSTN and HA.
        StringList fixed = moduSV->FixedColText();
        for (int i = 0; i < 4 && fixed.Count() > 1; ++i)
            fixed.Delete(1);
        moduSV->SetFixedColText(fixed);
    }
    if (!GprsLayout()) {
        // Without GPRS four rows remain. The factory bytes follow each other: battery type at c,
        // the shared options at c + 1, the production data at c + 2, with c 4062 or 4064 depending
        // on feature 34.
        setGridRows(moduSV, 5);
        const int c = f34_ ? 4062 : 4064;
        mapParam("FaBatType")->SetAddress(c);
        for (const auto& [editorName, mapName] :
             {std::pair{"FaLowBatInd", "FaLowBatInd"}, std::pair{"SVLossTim", "FaSVLossTam"},
              std::pair{"AccPhEdit", "FaAccPhEdit"}, std::pair{"JamMeth", "FaJamMeth"},
              std::pair{"FaRepSou", "FaRepSou"}, std::pair{"FaClrLog", "FaClrLog"}, std::pair{"FaSMSFo", "FaSMSFo"}})
            boundParam(widget(editorName), mapParam(mapName))->SetAddress(c + 1);
        boundParam(widget("ProdGrd"), mapParam("PrRTON"))->SetAddress(c + 2);
        return;
    }
    // Each name goes in right below the heading, so the last one inserted stands first: GPRS, CM,
    // Voice Memory, GSM, PSTN, HA, which are the six rows of a count of 7.
    insertLine1(devSignName(33));
    insertLine1(devSignName(34));
    setGridRows(moduSV, 7);
    // Two more names go on top, giving Zone Expander, LAN, GPRS, CM and the former four. A count
    // of 9 shows all eight; the Zyb line's 8 leaves out the last one, HA.
    if (feature(49) || isT10Zyb_) {
        insertLine1(devSignName(35));
        insertLine1(devSignName(36));
        setGridRows(moduSV, isT10Zyb_ ? 8 : 9);
        if (isT10Zyb_)
            setGridRows(grid("KPadSV"), 5);
    }
    setFactoryAddresses(4064);
}

void TpanWLess_10::setFactoryAddresses(int c)
{
    // The argument is the byte of the shared options, with the battery type one before and the
    // production data one after. 4064 gives 4063, 4064 and 4065. In adaptModuleRows the plain
    // layout counts from the battery byte instead, so the two bases must not be exchanged.
    boundParam(widget("FaBatType"), mapParam("FaBatType"))->SetAddress(c - 1);
    for (const auto& [editorName, mapName] :
         {std::pair{"FaLowBatInd", "FaLowBatInd"}, std::pair{"SVLossTim", "FaSVLossTam"},
          std::pair{"AccPhEdit", "FaAccPhEdit"}, std::pair{"JamMeth", "FaJamMeth"}, std::pair{"FaRepSou", "FaRepSou"},
          std::pair{"FaClrLog", "FaClrLog"}, std::pair{"FaSMSFo", "FaSMSFo"}})
        boundParam(widget(editorName), mapParam(mapName))->SetAddress(c);
    boundParam(widget("ProdGrd"), mapParam("PrRTON"))->SetAddress(c + 1);
}

void TpanWLess_10::adaptCp01Lists()
{
    TParameter* misc = ownParam("MiscStrings");
    TParameter* swing = mapParam("SySwing");
    // This stays true unless feature 34 is present and FaANSI reads 0. That case has its own
    // shorter lists and narrower time ranges, so everything below is decided by this one flag.
    bool q = true;
    if (f34_) {
        addLine(mapParam("SyPGM_TO"), lineOf(misc, 4));
        TParameter* cancel = mapParam("SyCancelAlarm");
        if (readInt(mapParam("FaANSI")) == 0) {
            StringList& bp = mapParam("SyBpEnID")->LookUpListRef();
            // The first two of the three lines built by the base lists go, which leaves the last
            // one.
            for (int i = 0; i < 2 && bp.Count() > 0; ++i)
                bp.Delete(0);
            deleteValue(cancel, 1);
            q = false;
            addLine(swing, lineOf(misc, 3));
        } else if (FindEntryByValue(&cancel->LookUpList(), 1) < 0) {
            addLine(cancel, lineOf(mapParam("GeAOExit"), 1));
        }
    }
    // The list holds two lines from the base lists. It ends with three in the FaANSI case, four
    // here and five in the ordinary case, provided the texts exist. The four fit the two-bit mask
    // set here.
    if (q && isT10Zyb_ && feature(66)) {
        swing->SetBoolinMask(QStringLiteral("00000011"));
        addLine(swing, lineOf(misc, 37));
        addLine(swing, lineOf(misc, 38));
    } else if (q) {
        for (int i : {0, 1, 2})
            addLine(swing, lineOf(misc, i));
    }
    TParameter* sDelay = mapParam("SySDelay");
    // The limits are written for both cases. The narrow one allows 15 to 45 for the delay and
    // starts the entry time at 30 and the exit time at 45; the wide one allows 0 to 63 and starts
    // both at 0.
    sDelay->SetMinValue(q ? 0 : 15);
    sDelay->SetMaxValue(q ? 63 : 45);
    mapParam("GeEnTime")->SetMinValue(q ? 0 : 30);
    mapParam("GeExTime")->SetMinValue(q ? 0 : 45);
    // The editors' hints are refreshed after the limits have changed, so that they do not show the
    // old range.
    for (const char* name : {"SySDelay", "RepCyc"})
        if (TParEdit* e = edit(name))
            e->UpdateHint();
}

void TpanWLess_10::adaptZoneTypes()
{
    TParameter* misc = ownParam("MiscStrings");
    TParameter* desc = ownParam("Desc");
    TParameter* zoType = mapParam("ZoType");
    TParameter* pgmTo = mapParam("SyPGM_TO");
    if (f40_)
        addLine(zoType, lineOf(desc, 3));
    mapParam("ZoSwing")->SetParamName(nameOf(lineOf(misc, f40_ ? 17 : 15)));
    mapParam("ZoFArm")->SetParamName(nameOf(lineOf(misc, f40_ ? 18 : 16)));
    if (feature(67))
        addLine(zoType, lineOf(desc, 15));
    // This replaces by position, the twelfth line, and not by value, so it depends on the cuts and
    // additions made to the list before. A shorter list is left alone.
    if (zoType->LookUpList().Count() > 11)
        zoType->LookUpListRef().SetStrings(11, lineOf(misc, 24));
    const bool f41 = feature(41);
    if (f41) {
        QString line = lineOf(misc, 23);
        // In the GPRS layout the same caption gets the value 15, which is free because the base
        // lists deleted that entry.
        if (GprsLayout())
            line = nameOf(line) + QStringLiteral("=15");
        addLine(pgmTo, line);
    }
    // The upper limit of both buttons is written on every run, 100 with feature 41 and 16 without.
    for (const char* name : {"DeKFB1", "DeKFB2"})
        mapParam(name)->SetMaxValue(f41 ? 100 : 16);
    if ((f41 && isGprs35_) || (isT15_ && feature(74)))
        addLine(pgmTo, lineOf(misc, isT15_ ? 47 : 26));
    show("TempGrp", false);
}

void TpanWLess_10::adaptDeviceReportColumns()
{
    TParamGrid* deKPad = grid("DeKPad");
    QList<TParamGrid*> grids = {deKPad, grid("DeWLExp"), grid("DeWSirGrd")};
    if (isT10Zyb_ && feature(69)) {
        mapParam("DeKPad")->SetNextColParam(mapParam("WLKpdRep"));
        mapParam("DeWLExp")->SetNextColParam(mapParam("WLExpRep"));
        mapParam("DeWSir")->SetNextColParam(mapParam("WLSirRep"));
        {
            for (TParamGrid* g : grids) {
                if (!g)
                    continue;
                QList<int> widths = g->ColWidths();
                while (widths.size() < 3)
                    widths.append(g->DefaultColWidth());
                // The report column is half as wide as the column before it. The list is first
                // filled to three entries, so both indices exist.
                widths[2] = widths[1] / 2;
                g->SetColWidths(widths);
                setGridColumns(g, 3);
            }
        }
        return;
    }
    // The links are cut by hand, since the restore overlay does not do it, and the reload then
    // drops a report column left from the file before.
    for (const char* name : {"DeKPad", "DeWLExp", "DeWSir"})
        mapParam(name)->SetNextColParam(nullptr);
    for (TParamGrid* g : grids)
        if (g)
            g->Loaded();
}

void TpanWLess_10::adaptRegistrationEditors()
{
    // The two sets of controls exclude each other: the labels and the upload button show when this
    // is false, the download button when it is true. The download button starts disabled after
    // every adaptation.
    const bool k = isT15_ || (isT10Zyb_ && feature(72));
    show("Label20", !k);
    show("LblRegDev", !k);
    adaptDeviceGrids();
    if (QWidget* down = widget("DNloadRN")) {
        down->setVisible(k);
        down->setEnabled(false);
    }
    show("UploadRN", !k);
}

void TpanWLess_10::adaptCameras()
{
    // The chain and the columns are set whether or not the page shows: the restore overlay does
    // not cut a chain, so one left from the file before would stay.
    QWidget* zo2w = widget("Zo2W");
    QTabWidget* panes = Panes();
    // The tab is asked about only when the page exists, so a host without it counts as not shown
    // and the cursor moves are left out.
    const bool shown = zo2w && panes->isTabVisible(panes->indexOf(zo2w));
    TParamGrid* cameras = grid("CamerasGrid");
    TParameter* asn = mapParam("ZoCaZoAsn");
    if (feature(72)) {
        // The form gives each of the fourteen columns the width its title and values need.
        asn->SetNextColParam(mapParam("ZoCaUsMedTrig"));
    } else {
        asn->SetNextColParam(nullptr);
        for (const char* name : {"ZoneNum", "KPadRN", "WLRep", "WLExpRN", "WSirRN"}) {
            TParamGrid* g = grid(name);
            // The cursor is moved only in grids whose cell editor is open while the page shows;
            // the others keep their position.
            if (shown && g && g->PEditor() && !g->PEditor()->isHidden())
                g->SetCol(2);
        }
    }
    if (!cameras)
        return;
    if (shown)
        cameras->SetCol(1);
    // The count includes the fixed column and matches the chain linked above: the longer chain
    // needs 14 columns, the shorter one 11.
    setGridColumns(cameras, feature(72) ? 14 : 11);
}

void TpanWLess_10::adaptZonesWLColumns()
{
    // The sensor columns follow the feature, not the count the grid had: the restore overlay puts
    // the chain back every run, so a count read from the grid would depend on the file before.
    const bool sensors = feature(85);
    mapParam("ZoAlDe")->SetNextColParam(mapParam(sensors ? "ZoMwSens" : "ZoCamNu"));
    TParamGrid* zonesWL = grid("ZonesWL");
    if (!zonesWL)
        return;
    StringList ro = zonesWL->ReadOnlyCol();
    if (sensors) {
        // The list holds one mark per data column: 8 for nine columns, 5 for six. Three "0"
        // entries go in at position 4 and are taken out at the same place, so the marks of the
        // columns around them stay with their columns when files alternate.
        while (ro.Count() <= 7)
            ro.Insert(qMin(4, ro.Count()), QStringLiteral("0"));
    } else {
        while (ro.Count() > 5)
            ro.Delete(4);
    }
    zonesWL->SetReadOnlyCol(ro);
    const int cols = sensors ? 9 : 6;
    // Its width follows the widths of its columns.
    SetZonesWLColWidths(cols);
    setGridColumns(zonesWL, cols);
}

}  // namespace pravel
