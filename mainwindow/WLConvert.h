#pragma once

// The firmware-version conversion of the open wireless file (panel types 6, 10, 11 and 15): the
// installer types the minor version (and build) of the target, the conversion library says how
// far its conversion folder beside the program reaches and converts the image, and the file
// takes the new image and version. Nothing of the file changes unless the whole conversion
// succeeded.

#include "customers/CustDialog.h"

#include <QByteArray>
#include <QChar>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pravel {

class TMainForm;
class TParameter;

// A typed version: an optional leading "S", then up to three parts between points, each read
// as two hexadecimal digits ("3.2" is 0x302, "03.02" too, "13" 0x13, "S2.13.05" 0x21305).
// A part of more than two digits is taken as it stands, so "0512" stays 0x512. 0, with *ok
// false, when the text is no version.
int ParseVersionText(const QString& text, bool* ok = nullptr);
// "S%X.%02X.%02X" of the major, minor and build bytes.
QString FormatVersionText(int value);

// The type-6 fix-ups of the versions a conversion crosses, applied to the new image.
void FixUpType6Image(QByteArray& image, int source, int target);
// Key-fob description n (9 to 19) made from description 1, filled with blanks to 16 bytes.
QByteArray KeyFobDescription(const QByteArray& first, int n);

class TfrmWLConvert : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmWLConvert(QWidget* parent = nullptr);
    ~TfrmWLConvert() override;

    QLabel* Label2 = nullptr;
    QLabel* VerPrefixLbl = nullptr;
    QLineEdit* minorVersion = nullptr;
    QCheckBox* HybCheckBox = nullptr;
    QPushButton* stdOKBtn = nullptr;
    QPushButton* stdCancelBtn = nullptr;
    TParameter* Msges = nullptr;

    bool AllowClose = true;
    bool AltNumbering = false;
    bool HybridVariant = false;
    bool GprsVariant = false;
    bool BrlmVariant = false;
    bool CpwfVariant = false;
    bool SldnVariant = false;

    // Typing this letter (either case) while the edit holds DebugText shows the main window's
    // hidden service items, outside the restricted mode.
    static constexpr QChar DebugLetter = QLatin1Char('d');
    static constexpr const char* DebugText = "9";

    void minorVersionKeyPress(QObject* sender, QChar& key);
    void minorVersionChange(QObject* sender);
    void HybCheckBoxClick(QObject* sender);
    void stdOKBtnClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);

    // The conversion folder for the open file's variant (a name below the program's folder).
    QString InfoFolderName() const;

protected:
    void FormShow() override;
    bool CloseQuery(int requested) override;

private:
    QString message(int number) const;
    int say(int number, int flags = 0, const QString& detail = QString());
    // A refused entry: the dialog stays open for a correction.
    void refuse(int number);
    // Every other outcome: the dialog closes.
    void finish(int number, const QString& detail = QString());
    void setPrefixDigit(int digit);
    // The conversion itself: every check first, and the file changes only once all passed.
    void convert();
    void showNewParams(const QString& sourceText, const QString& targetText);
    // The library sees folder names from the folder of the running program file.
    QByteArray libraryFolderName(const QString& name) const;
};

extern TfrmWLConvert* frmWLConvert;

// "Convert to Version...": shows the dialog, unless a parameter editor holds an invalid entry.
void ConverttoVersionClick(TMainForm& main);
// Installs the command on the main window.
void InstallConversionCommand(TMainForm& main);

}  // namespace pravel
