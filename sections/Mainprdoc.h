#pragma once
// The project itself as a section (type 0x8000): its window shows the project's information page
// and the section tabs, no position list.
#include "app/SectionTemplate.h"
#include "sections/DocView.h"
#include "sections/Projdoc.h"

#include <QList>
#include <memory>

// What the project page shows, read from the project services.
struct CProjectPageFields {
    QString title;        // 1030
    QString folder;       // 1032
    QString author;       // 1031
    QString description;  // 1061, the "Allgemein" lines
    QString code1;        // 1003
    QString code2;        // 1004
    QString date;         // 1005
    QString architect;    // 1006, the "Architekt" lines
    QString builder;      // 1007, the "Bauherr" lines
    QString footer;       // 1050
    quint32 sectionMask = 0;
};

// Each line followed by a carriage return and line feed; no lines, no text.
QString JoinInfoLines(const QStringList& lines);
CProjectPageFields ReadProjectPage(const QString& group, const QString& project, const QString& folder);

// One tab of a project's tab strip: "Проект" (type 0x8000) and one per section of the project.
struct CSectionTab {
    quint32 type = 0;
    QString text;
};
QList<CSectionTab> ProjectSectionTabs(quint32 sectionMask);

class CMainProjDoc : public CProjDoc {
    Q_OBJECT
public:
    void ReadPositions() override {}
    void SavePositions() override {}
    // 10 closes the page, 11 fills it again.
    int OnDossierDDE(int code, const QString& text) override;
    int UpdateProjectTabs() override;
    int PrintContents(CContentsReport& report) override;
};

class CMainProjView : public CDocView {
    Q_OBJECT
public:
    explicit CMainProjView(CProjDoc* document) : CDocView(document) {}

    const CProjectPageFields& fields() const { return m_fields; }
    void FillFields();
    // The page shows no list: the first update fills the fields.
    void OnInitialUpdate() override { FillFields(); }
    void OnUpdate(CDocView*, int, CProjPos*) override {}
    bool RebuildSectionTabs() override;

    // Opens the section of a tab; in place of the page unless new windows are asked for.
    void OnSelectTab(quint32 type);

Q_SIGNALS:
    void fieldsChanged();
    void tabsChanged();

private:
    CProjectPageFields m_fields;
};

// The template of slot 0: resource 82, section type 0x8000.
std::unique_ptr<CSectionTemplate> makeMainProjDocTemplate();
