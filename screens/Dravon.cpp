#include "screens/Dravon.h"

#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/TarselLogic.h"

#include <QLabel>

namespace pravel {

namespace {

constexpr int kExpanderByte = 476;
constexpr int kZoneCodes = 202;
// Rows after zone 24 lie past the eight bytes of zones 25 to 32.
constexpr int kLaterZoneCodes = 210;
constexpr int kFirstLaterCodeRow = 26;
constexpr int kCellularLine = 13;  // "Cellular" (14) in the protocol list

}  // namespace

TpanDravon_3::TpanDravon_3(QWidget* parent) : TarselFamilyScreen(parent)
{
    HandlerTable h;
    AddFamilyHandlers(h, QStringLiteral("EvCodesEnter"), QStringLiteral("EvCodesKeyPress"));
    AddHandler(h, QStringLiteral("HomeASetText"), &TpanDravon_3::HomeASetText);
    AddHandler(h, QStringLiteral("EvCodesSelectCell"), &TpanDravon_3::EvCodesSelectCell);
    AddHandler(h, QStringLiteral("EvCodesBeforeSetText"), &TpanDravon_3::EvCodesBeforeSetText);
    LoadScreen(QStringLiteral(":/forms/panDravon_3.form"), h);
    BindFamilyComponents();

    CommunHN = Get<TParamGrid>(QStringLiteral("CommunHN"));
    EvCodes = Get<TParamGrid>(QStringLiteral("EvCodes"));
    ParamGrid7 = Get<TParamGrid>(QStringLiteral("ParamGrid7"));
    CBTelPref = edit("CBTelPref");
    CallerID = edit("CallerID");
    TeLiTrInd = edit("TeLiTrInd");
    HomeA = edit("HomeA");
    X10 = edit("X10");
    PravelParGB = Get<QWidget>(QStringLiteral("PravelParGB"));
    commun_ = CommunHN;
    FormCreate();
    MarkBuilt();
}

TpanDravon_3::~TpanDravon_3() = default;

TDataModule* TpanDravon_3::Map() const
{
    return ParameterDravon;
}

QString TpanDravon_3::radioRowCaption() const
{
    TParameter* tel = mapParam("CoTel");
    return tel ? tel->ParamName() : QString();
}

// --- adaptation -------------------------------------------------------------------------------

void TpanDravon_3::adapt(const QString& versionText)
{
    SetLoading(true);
    if (!ParameterDravon)
        return;
    // The units' types, kept two bits a unit in the one expander byte, and the protocols as
    // the grid shows them.
    unpackExpanders(imageByte(kExpanderByte), 0, 3);
    commun_ = CommunHN;
    deriveProtocols(mapParam("CoProtE")->ItemCount());
    // The cells open as on a new screen: while the event messages are off no protocol entry
    // decides them, and neither may the previous file's.
    for (int r = 1; r < CommunHN->RowCount(); ++r) {
        for (int c = 1; c < CommunHN->ColCount(); ++c)
            CommunHN->CellSetEnabled(c, r, true, false);
    }

    // The house codes are the map's, which outlives the screen: named once.
    TParameter* houseCode = mapParam("DeX10");
    if (houseCode && houseCode->LookUpList().Count() == 0) {
        houseCode->SetLookUpGet(nullptr);
        houseCode->SetLookUpList(HouseCodeList());
    }
    installDescriptors(nullptr);
    disableRestrictedRoutes();

    ShowControl(TeLiTrInd, DravonVersionNumber(versionText) > 3);
    // The three groups of the page end together, below the telephone line's last editor.
    TLParGB->adjustSize();
    const int height = TLParGB->sizeHint().height();
    for (QWidget* group : {PravelParGB, TLParGB, CoRFPar})
        group->setFixedHeight(height);
}

// --- communication ------------------------------------------------------------------------------

void TpanDravon_3::EvMessSetText(QObject*)
{
    const bool on = eventMessagesOn();
    CommunHN->setEnabled(on);
    if (on) {
        // Reports go out over the cellular module: every row that reports otherwise becomes a
        // cellular row without a number. Only when the installer switches the messages on.
        if (!Loading() && !eventMessagesWereOn_) {
            TParameter* prot = mapParam("CoProt");
            for (int r = 1; r <= prot->ItemCount(); ++r) {
                if (prot->GetIntValue(r) == 14)
                    continue;
                writeLine(mapParam("CoProtE"), r, kCellularLine);
                writeLine(prot, r, kCellularLine);
                writeItem(mapParam("CoTel"), r, QString());
            }
        }
        CoRFPar->hide();
        if (CommunHN->Col() > 4)
            CommunHN->SetCol(2);
    }
    eventMessagesWereOn_ = on;
    CommunHN->SetText();
    CommunHN->viewport()->update();
    for (QWidget* w : TLParGB->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EnableControl(w, on);
}

void TpanDravon_3::CommunSetText(QObject* sender)
{
    if (eventMessagesOn())
        TarselFamilyScreen::CommunSetText(sender);
}

void TpanDravon_3::CBTelNoSetText(QObject* sender)
{
    showUpToFirstBlank(qobject_cast<TParEdit*>(sender));
}

void TpanDravon_3::AccTypeSetText(QObject* sender)
{
    TarselFamilyScreen::AccTypeSetText(sender);
    EnableControl(CBTelPref, CBTelNo->isEnabled());
}

// --- add-on modules and expanders -------------------------------------------------------------------

void TpanDravon_3::HomeASetText(QObject*)
{
    EnableControl(X10, currentValue(HomeA) == 1);
}

bool TpanDravon_3::packExpander(TDataInfo* image, int unit, int type)
{
    if (!image->Contains(kExpanderByte, 1))
        return false;
    int byte = image->Bytes()[kExpanderByte];
    PackDravonExpanderType(byte, unit, type);
    image->Bytes()[kExpanderByte] = uchar(byte);
    return true;
}

// --- zone-oriented codes ----------------------------------------------------------------------------

bool TpanDravon_3::placeZoneCodes(TParameter* p, int row)
{
    if (!p || p != mapParam("RoCodeEv"))
        return false;
    const int address = row < kFirstLaterCodeRow ? kZoneCodes : kLaterZoneCodes;
    if (p->Address() == address)
        return false;
    p->SetAddress(address);
    return true;
}

void TpanDravon_3::EvCodesSelectCell(QObject*, int, int ARow, bool& canSelect)
{
    placeZoneCodes(EvCodes->PEditor()->Parameter(), ARow);
    canSelect = true;
}

void TpanDravon_3::EvCodesBeforeSetText(QObject*, int ACol, int ARow, QString& text)
{
    if (ACol < 0 || ACol >= EvCodes->ColParams().size())
        return;
    TParameter* p = EvCodes->ColParams()[ACol];
    if (placeZoneCodes(p, ARow))
        text = readItem(p, ARow);
}

}  // namespace pravel
