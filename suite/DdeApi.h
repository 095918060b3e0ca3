#pragma once
// The calls between the suite's running programs, carried by the local channel
// (platform/IpcChannel.h). The forwarding calls answer non-zero when a running project manager
// took the request; 0 when none runs or it refused.
#include "platform/IpcChannel.h"

#include <QString>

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
} // namespace suite
