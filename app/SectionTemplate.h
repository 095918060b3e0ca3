#pragma once
// What the application asks of a document template. The section framework's templates implement
// it; the application keeps them in the fixed registration order (app/TemplateSlots.h).
#include <QString>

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
};
