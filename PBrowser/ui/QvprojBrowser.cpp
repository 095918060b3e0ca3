/*
 * Opens the project tree dialog modally and, after OK, hands the choice back through the reference
 * parameters; after a cancel they keep their values.
 */
#include "PBrowser/ui/QvprojBrowser.h"

#include "PBrowser/ui/ProjectBrowser.h"
#include "suite/projects/ProjectServices.h"

#include <QFileInfo>

namespace {
constexpr int kBrowserResource = 115;
constexpr quint32 kItemKinds = QvTypeProject | QvTypeGroup | QvTypeFolder;
} // namespace

int qvproj_Browser(QWidget* parent, quint32 showMask, quint32 offeredKinds, const QString& caption, QString& group,
                   QString& name, quint32& kind)
{
    // Item kinds come from offeredKinds alone: with QvTypeFolder in showMask but just QvTypeGroup
    // offered, groups appear and folders do not.
    const quint32 show = (showMask & ~kItemKinds) | (offeredKinds & kItemKinds) | QvTypeDrive;
    CProjectBrowser browser(kBrowserResource, parent, show, kind);
    if (!caption.isEmpty()) browser.setWindowTitle(caption);
    browser.m_szGroup = group;
    browser.m_nSectionType = QvTypeGroup;
    if (browser.exec() != QDialog::Accepted) return 0;
    kind = browser.m_nSectionType;
    if (kind == QvTypeFolder) {
        // A folder D:/work/bridge comes back as group D:/work and name bridge.
        const QFileInfo folder(browser.m_szFolder);
        group = folder.absolutePath();
        name = folder.fileName();
    } else {
        group = browser.m_szGroup;
        name = browser.m_szProject;
    }
    return 1;
}
