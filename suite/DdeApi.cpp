#include "suite/DdeApi.h"

#include <QDir>
#include <QFileInfo>

namespace {
int answerOf(const platform::IpcResult& result)
{
    return result.status == platform::IpcStatus::Answered ? result.answer : 0;
}

// The receiver runs in another folder: a relative path would name something else there.
QString absolute(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
} // namespace

int dsddeapi_DossierActivate() { return answerOf(suite::dsddeapi_SendActivate()); }

int dsddeapi_DossierOpenProjByDir(const QString& folder)
{
    return answerOf(suite::dsddeapi_SendNotify(DsNtfOpenByDir, absolute(folder)));
}

int dsddeapi_DossierNewProjByTmpFile(const QString& file)
{
    return answerOf(suite::dsddeapi_SendNotify(DsNtfNewByTmpFile, absolute(file)));
}

// A number in the range of registered window messages, fixed for the whole suite.
unsigned dsddeapi_ConfigChangeMsg() { return 0xC0DA; }

namespace suite {

platform::IpcResult dsddeapi_SendNotify(int code, const QString& folder, const QString& text)
{
    return platform::sendIpcRequest({platform::IpcKind::Notify, code, folder, text});
}

platform::IpcResult dsddeapi_SendConfigChange(int wparam)
{
    return platform::sendIpcRequest({platform::IpcKind::ConfigChange, wparam, QString(), QString()});
}

platform::IpcResult dsddeapi_SendActivate()
{
    return platform::sendIpcRequest({platform::IpcKind::Activate, 0, QString(), QString()});
}

} // namespace suite
