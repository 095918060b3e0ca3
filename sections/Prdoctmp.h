#pragma once
// The document template of a section type: which section type its documents show, how well a
// request to open a folder fits it, and opening a section as a new document with its window.
#include "sections/SectionTemplate.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class CDocView;
class CProjDoc;
class CProjFrame;

class CProjDocTemplate : public CSectionTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<CProjDoc>()>;
    using ViewFactory = std::function<CDocView*(CProjDoc& document)>;

    // resourceId selects the document string, the menu and the icon. Without a view factory the
    // windows show the plain position list view.
    CProjDocTemplate(int resourceId, int sectionType, DocumentFactory documents, ViewFactory views = {});
    ~CProjDocTemplate() override;

    int m_nSectionType = 0;

    int resourceId() const { return m_nResourceId; }
    int sectionType() const override { return m_nSectionType; }
    QList<CMenuEntry> MenuLayout() const override { return menuEntries(m_nResourceId); }
    int MatchSection(int type, const QString& folder, QObject*& document) override;
    QObject* OpenSection(int type, const QString& folder, const QString& project, const QString& group) override;
    CProjDoc* OpenSectionDocument(int type, const QString& folder, const QString& project, const QString& group);

    // The open documents, in the order they were opened.
    const QList<CProjDoc*>& documents() const { return m_docList; }
    CProjDoc* CreateNewDocument();
    CProjFrame* CreateNewFrame(CProjDoc* document);
    CDocView* CreateView(CProjDoc& document);   // called by the frame that shows the document
    void RemoveDocument(CProjDoc* document);

    // The section entry text: the window title and recent-list entry (short form), or the line of
    // the list of windows to reopen (long form).
    static QString FormatSectionEntry(int type, const QString& project, const QString& group, bool longForm);

    // The notification for a folder goes to the document of the first section window, the active
    // one first, that shows that folder; 0 when none does.
    static int DispatchNotification(const QString& folder, int code, const QString& text);

private:
    int m_nResourceId;
    DocumentFactory m_documents;
    ViewFactory m_views;
    QList<CProjDoc*> m_docList;
};

// The factory that a section type names in its template slot (app/TemplateSlots.cpp), e.g.
// makeSectionTemplate<109, 1, CVT8ProjDoc>.
template <int ResourceId, int SectionType, class Document>
std::unique_ptr<CSectionTemplate> makeSectionTemplate()
{
    return std::make_unique<CProjDocTemplate>(ResourceId, SectionType,
                                              [] { return std::unique_ptr<CProjDoc>(new Document); });
}
