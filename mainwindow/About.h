#pragma once

// The About box: product, version and the maker's addresses, all from "PravelCS.ini".

#include <QDialog>

class QLabel;

namespace pravel {

class TspeAbout : public QDialog {
    Q_OBJECT
public:
    explicit TspeAbout(QWidget* parent = nullptr);

    QLabel* Caption1 = nullptr;
    QLabel* Ver = nullptr;
    QLabel* Web = nullptr;
    QLabel* Sales = nullptr;
    QLabel* SalesName = nullptr;
    QLabel* Support = nullptr;
    QLabel* SupportName = nullptr;
    QLabel* Telephone1Type = nullptr;
    QLabel* Telephone1 = nullptr;
    QLabel* CopyrightLabel = nullptr;

    // Opens the clicked address: the web address as it stands, the others as mail links.
    void WebClick(QObject* sender);

    // The address a click on that label opens.
    static QString ClickTarget(const QLabel* label);

private:
    void FormCreate();
};

}  // namespace pravel
