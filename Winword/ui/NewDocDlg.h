#pragma once
// The new-document wizard: one page per template folder, then the page of the other document
// types. Every control carries its id as object name.
#include "Winword/Newdoc.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <vector>

class QDialogButtonBox;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace winword::ui {

class CNewDocPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Checks the entries for OK: empty when accepted, else the text to show.
    virtual QString CheckForOk() = 0;
    virtual void FocusName() = 0;
signals:
    void okRequested();
};

class CNewWordDocPage : public CNewDocPage {
    Q_OBJECT
public:
    static constexpr int IdName = 1013, IdTitle = 1015, IdAuthor = 1016, IdList = 1009;
    CNewWordDocPage(const QString& folder, TemplatePage page, QWidget* parent = nullptr);
    QString CheckForOk() override;
    void FocusName() override;

    QString RequiredExtension() const;
    QString m_szError;     // the last check's text
    QString m_szFileName;
    QString m_szFullPath;
    QString m_szTemplate;
    QString m_szTitle;
    QString m_szAuthor;
    QString m_szCaption;

private:
    void CheckName();
    QTreeWidgetItem* FirstSelected() const;

    QString m_szFolder;
    TemplatePage m_page;
    QLineEdit* m_pName;
    QLineEdit* m_pTitle;
    QLineEdit* m_pAuthor;
    QTreeWidget* m_pList;
};

class CNewOtherDocPage : public CNewDocPage {
    Q_OBJECT
public:
    static constexpr int IdName = 1013, IdList = 1032;
    explicit CNewOtherDocPage(const QString& folder, QWidget* parent = nullptr);
    QString CheckForOk() override;
    void FocusName() override;

    CShellNewCommand* m_pChosen = nullptr;
    QString m_szName;

private:
    QString m_szFolder;
    std::vector<std::unique_ptr<CShellNewCommand>> m_types;
    QLineEdit* m_pName;
    QTreeWidget* m_pList;
};

class CNewDocDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNewDocDlg(const QString& folder, QWidget* parent = nullptr);
    QTabWidget* Tabs() const { return m_pTabs; }
    CNewDocPage* ActivePage() const;
    // After OK: the document made (template page or other type); its file name.
    bool CreateDocument(QString& fileName);

    void accept() override;

private:
    QString m_szFolder;
    QTabWidget* m_pTabs;
    QDialogButtonBox* m_pButtons;
};

// Installs the wizard for the documents section.
void installNewDocumentWizard();

} // namespace winword::ui
