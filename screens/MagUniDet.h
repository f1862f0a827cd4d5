#pragma once

// The dual-sensor dialog: the kind of a dual sensor (a magnetic contact with a universal input)
// registered on a zone, the zone its second input reports on, and for the roller-shutter kinds
// the pulse count and the input protection. It holds no data: the registration of the screen
// binds its three editors to the zone and fills its zone list before it shows it, and reads the
// chosen kind and zone after it closed.

#include <QDialog>

class QComboBox;
class QLabel;

namespace pravel {

class TParEdit;

class TfrmMagUniDet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMagUniDet(QWidget* parent = nullptr);

    TParEdit* TypePe = nullptr;
    TParEdit* ZoPCou = nullptr;
    TParEdit* ZoInpProt = nullptr;
    QComboBox* ZoneCbo = nullptr;
    QLabel* PulsLbl = nullptr;
    QLabel* InpProtLbl = nullptr;

    // The entry of the zone being registered in ZoneCbo; -1 until the caller names it.
    int OwnZoneIndex = -1;
    // What was selected when the dialog showed; a dialog closed without OK goes back to it.
    int TypeAtShow = -1;
    int ZoneAtShow = -1;

    // Loads the editors from the image and takes down what is selected (also run on showing).
    void FormShow();
    void TypePeSetText(QObject* sender);
    // A refused pulse count keeps the dialog open, for OK and Cancel alike.
    void done(int result) override;
    // The kind (lookup line of TypePe) the caller takes: the one chosen with OK, else the one
    // shown at first.
    int ChosenType() const { return chosenType_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    int chosenType_ = -1;
};

}  // namespace pravel
