#pragma once
// The project itself as a section (type 0x8000): its window shows the project's information page
// and the section tabs, no position list.
#include "sections/SectionTemplate.h"
#include "sections/Projdoc.h"
#include "sections/Projview.h"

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

class CMainProjDoc : public CProjDoc {
    Q_OBJECT
public:
    void ReadPositions() override {}
    void SavePositions() override {}
    // 10 closes the page, 11 fills it again.
    int OnDossierDDE(int code, const QString& text) override;
    int UpdateProjectTabs() override;
    bool PrintContents(PROTO_STREAM stream) override;
};

// The project page's view: the section tabs of every section view with "Проект" selected, the
// project's fields in place of the position list.
class CMainProjView : public CProjView {
    Q_OBJECT
public:
    explicit CMainProjView(CProjDoc* document) : CProjView(document) {}

    const CProjectPageFields& fields() const { return m_fields; }
    void FillFields();
    // The section view's first update (tabs, window place), then the fields: there is no list.
    void OnInitialUpdate() override;
    void OnUpdate(CDocView*, int, CProjPos*) override {}
    QList<CDrawElemDesc> PrepareDrawLineInitElems() override { return {}; }
    void UpdateStatusText() override {}

Q_SIGNALS:
    void fieldsChanged();

private:
    CProjectPageFields m_fields;
};

// The template of slot 0: resource 82, section type 0x8000.
std::unique_ptr<CSectionTemplate> makeMainProjDocTemplate();
