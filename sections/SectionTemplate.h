#pragma once
// What the application asks of a document template. The section framework's templates implement
// it; the application keeps them in the fixed registration order (app/TemplateSlots.h).
#include "sections/CommandTable.h"

#include <QList>
#include <QString>
#include <functional>
#include <span>

class CSectionHostFrame;
class QObject;

class CSectionTemplate {
public:
    virtual ~CSectionTemplate() = default;

    virtual int sectionType() const = 0;   // m_nSectionType
    // How well opening `folder` as `type` fits: 5 an open document shows it (stored in `document`),
    // 4 the same type, 3 a shared bit, 0 not at all.
    virtual int MatchSection(int type, const QString& folder, QObject*& document) = 0;
    // Opens the section as a new document with its window; null when it could not.
    virtual QObject* OpenSection(int type, const QString& folder, const QString& project, const QString& group) = 0;
    // The menu bar of this type's windows (the main window builds it once per template).
    virtual QList<CMenuEntry> MenuLayout() const { return menuEntries(-1); }
};

namespace sections {
// Asks the user which template opens a folder that no template claims (the open-as dialog):
// chosen receives the template, or null when nothing is to be opened (cancelled, or converted
// instead). False when there is no such dialog to ask with.
using OpenAsChooser = std::function<bool(const QString& folder, const QString& project, const QString& group,
                                         CSectionTemplate*& chosen)>;

// Opens a section with the best fitting of templates (given in their registration order; the
// first of equally good ones wins). A document that shows the folder already is activated with
// the main window; one that shows it as another section type has its window closed. When no
// template fits, a missing folder is asked for (Retry opens it once it is back) and a folder of
// no known kind goes to chooseAs, whose template opens it as a folder of that type; without a
// chooser (or a dialog to choose with) the user is told that no section type fits. Null when nothing opened.
QObject* OpenWithBestTemplate(std::span<CSectionTemplate* const> templates, int type, const QString& folder,
                              const QString& project, const QString& group, CSectionHostFrame* mainFrame,
                              const OpenAsChooser& chooseAs = {});
} // namespace sections
