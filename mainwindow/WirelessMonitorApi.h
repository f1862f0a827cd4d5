#pragma once

// What the main window asks of the wireless monitor beyond the commands every monitor takes:
// the advanced one-code commands of the newest panels. The monitor implements it; the main
// window finds it by the registry name "monWLess_6".

namespace pravel {

class WirelessMonitorApi {
public:
    virtual ~WirelessMonitorApi() = default;
    // Sends a one-code remote command (14 quick registration mode, 15 service mode) and tells
    // the outcome. True when the panel answered.
    virtual bool SendShortCommand(int subCode, int value) = 0;
};

}  // namespace pravel
