// The block protocol joins the link through its extensions.

#include "link/GprsProt.h"

#include "link/LinkServices.h"
#include "link/LinkState.h"

namespace pravel {

// Fills the link's extension table with lambdas that forward to the block protocol, so the link
// reaches it through these entries alone.
void InstallBlockProtocol()
{
    // Starts from the current table, so entries not assigned below survive the final store.
    LinkExtensions ext = LinkExtension();
    ext.CheckFrameCrc = [](const unsigned char* frame, int count) { return CheckFrameCrc(frame, count); };
    ext.GprsFrameReceived = [](const unsigned char* frame, int count) { GprsFrameReceived(frame, count); };
    ext.PollGprsFrames = [] { return PollGprsFrames(); };
    ext.UploadGprs = [](TDataInfo& block, QByteArray& buffer, int& position) {
        return UploadDataInfoGprs(block, buffer, position);
    };
    ext.DownloadGprs = [](TDataInfo& block, int& position, const StringList& skipRanges) {
        // The skip list lives in shared state only for this call; left set, it would punch holes
        // in later writes.
        Gprs().SkipRanges = skipRanges;
        const bool ok = DownloadDataInfoGprs(block, position);
        Gprs().SkipRanges = StringList();
        return ok;
    };
    ext.StartGprsSession = [] {
        StartGprsSession();
        // Finding the special blocks needs the panel's block list, which a started session has.
        if (Link().GprsSessionStarted.load())
            NoteSpecialBlocks();
    };
    ext.MarkChangedBlocks = [](const QByteArray& image) { return MarkChangedBlocks(image, true); };
    ext.BuildGprsFrame = [](int command, const QByteArray& body, int header) {
        // The 0 is the status byte, which comes before the header.
        return BuildGprsFrame(command, body, 0, header);
    };
    ext.GprsStatusByte = [](int record, int byte) { return Gprs().Status.Byte(record, byte); };
    SetLinkExtensions(ext);
}

}  // namespace pravel
