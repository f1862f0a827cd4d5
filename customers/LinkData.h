#pragma once

// What the panel link reads of the customer data module: panel-type names, the holes of a
// Download, the connect-in-progress flag and the open customer file. The data module installs
// it when it is created. Calls from the link's own threads are carried over to the
// user-interface thread, where the module's tables live.

#include "link/LinkServices.h"

namespace pravel {

class TData1;

class Data1LinkServices : public LinkDataServices {
public:
    explicit Data1LinkServices(TData1& data) : data_(data) {}

    bool PanelTypeName(int panelType, QString* name) const override;
    StringList DownloadHoles(const QString& version, int panelType) override;
    bool ConnectInProgress() const override;
    void SetConnectInProgress(bool on) override;
    int CurrentCustomerId() const override;
    int CustomerPanelType() const override;
    QString CustomerVersion() const override;
    void NoteIdentifiedVersion(const QString& version) override;
    int ImageSize(int panelType, int number) const override;

private:
    TData1& data_;
};

}  // namespace pravel
