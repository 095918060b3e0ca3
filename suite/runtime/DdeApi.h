#pragma once
// The calls between the suite's running programs, carried by the local channel
// (platform/IpcChannel.h). The forwarding calls answer non-zero when a running project manager
// took the request; 0 when none runs or it refused.
#include "platform/IpcChannel.h"

#include <QString>

#include <functional>

// The notification message and the codes that the project manager handles itself.
constexpr int kDossierNotifyMsg = 0x4DA;   // WM_USER + 218
enum DossierNotifyCode {
    DsNtfOldVersion = 7,     // a program of the suite speaks an old protocol
    DsNtfClose = 10,
    DsNtfProjChanged = 11,
    DsNtfPosDeleted = 30,
    DsNtfPosAdded = 40,
    DsNtfPosChanged = 50,
    DsNtfOpenByDir = 60,     // open a folder as from the command line
    DsNtfNewByTmpFile = 70,  // new project from a marker file
};

int dsddeapi_DossierActivate();
int dsddeapi_DossierOpenProjByDir(const QString& folder);
int dsddeapi_DossierNewProjByTmpFile(const QString& file);
// The number of the configuration message.
unsigned dsddeapi_ConfigChangeMsg();

namespace suite {
// The sending side of the notification and configuration messages, with the channel's status,
// so that a caller can tell "nobody runs" from an answer of 0.
platform::IpcResult dsddeapi_SendNotify(int code, const QString& folder, const QString& text = QString());
platform::IpcResult dsddeapi_SendConfigChange(int wparam);
platform::IpcResult dsddeapi_SendActivate();

// ---- announcing changes ------------------------------------------------------------------------
// What this program changed in a project or section (positions, a restore, a deletion) is told to
// the running project manager as the suite's other programs tell theirs: a notification code, the
// folder and a text. In the project manager itself the notification goes to its own section
// windows, queued behind the running command (so that no record a caller holds goes away under
// it). Elsewhere (dossier-cli) it goes over the channel to the running program, which answers
// within kAnnounceTimeoutMs or is left alone for a while. Best-effort: no program running is
// nothing to report.
constexpr int kAnnounceTimeoutMs = 1500;
void announce(int code, const QString& folder, const QString& text = QString());

// Holds back the announcements of a series of changes (those made while a dialog is open) until
// the last batch ends. Then, for a folder whose list changed as a whole (50 without a text), that
// one announcement goes out; for the others each one, in order, once.
class AnnouncementBatch {
public:
    AnnouncementBatch();
    ~AnnouncementBatch();
    AnnouncementBatch(const AnnouncementBatch&) = delete;
    AnnouncementBatch& operator=(const AnnouncementBatch&) = delete;
};

// The running program's own receiver of the announcements (code, folder, text); it runs on the
// application's thread. None: they go over the channel.
using AnnouncementReceiver = std::function<void(int code, const QString& folder, const QString& text)>;
void setAnnouncementReceiver(AnnouncementReceiver receiver);
} // namespace suite
