/*
 * Declares the sheet with its two lists and the dialogs that edit one row each. A row dialog
 * receives a row and the other rows to compare it with, and its Row() is read after it was
 * accepted. The sheet puts that row into its model and saves the model in its own accept().
 */
#pragma once
// The document types sheet: the new-document templates and the open definitions of Document.cfg,
// each page a list with its buttons. Every control carries its id as object name.
#include "doctypes/DocTypesNewDlg.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace doctypes::ui {

class CDocTypesNewDlg : public QDialog {
    Q_OBJECT
public:
    // Ids are unique only within one dialog: 1073 is the name here, the description in the open
    // dialog and a button on the sheet.
    static constexpr int IdName = 1073, IdTemplate = 1074, IdSearch = 1075;
    CDocTypesNewDlg(const NewRow& row, QList<NewRow> others, QWidget* parent = nullptr);
    // Still the row passed in until accept() succeeds.
    NewRow Row() const { return m_row; }
    void accept() override;

private:
    void Search();
    QList<NewRow> m_others;
    NewRow m_row;
    QLineEdit* m_pName;
    QLineEdit* m_pTemplate;
    QPushButton* m_pOk;
};

class CDocTypesOpenDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IdExtension = 1076, IdProgram = 1074, IdSearch = 1075, IdArguments = 1077,
                         IdDescription = 1073;
    CDocTypesOpenDlg(const OpenRow& row, QList<OpenRow> others, QWidget* parent = nullptr);
    OpenRow Row() const { return m_row; }
    void accept() override;

private:
    void Search();
    void UpdateOk();
    QList<OpenRow> m_others;
    OpenRow m_row;
    // The command line as split on opening; accept() compares the fields with it to see whether
    // the line must be rebuilt.
    QString m_szProgram, m_szArguments;
    QLineEdit* m_pExtension;
    QLineEdit* m_pProgram;
    QLineEdit* m_pArguments;
    QLineEdit* m_pDescription;
    QPushButton* m_pOk;
};

class CDocumentTypesPS : public QDialog {
    Q_OBJECT
public:
    static constexpr int IdList = 1034, IdNew = 1070, IdEdit = 1071, IdDelete = 1072, IdOpenTemplate = 1073;
    explicit CDocumentTypesPS(QWidget* parent = nullptr);
    QTabWidget* Tabs() const { return m_pTabs; }
    // Rows changed through this reference are not drawn until the next Fill.
    DocTypesModel& Model() { return m_model; }
    void accept() override;

private:
    QWidget* MakePage(bool newPage);
    // Redraws a page from the model and selects the given row; needed after each change of the
    // rows.
    void Fill(bool newPage, int select);
    int Selected(bool newPage) const;
    void UpdateButtons(bool newPage);
    void NewRowCommand(bool newPage);
    void EditRowCommand(bool newPage);
    void DeleteRowCommand(bool newPage);
    void OpenTemplateCommand();

    DocTypesModel m_model;
    QTabWidget* m_pTabs;
    // Index 0 is the template page, 1 the open definitions; set by MakePage.
    QTreeWidget* m_pLists[2] = {nullptr, nullptr};
    QWidget* m_pPages[2] = {nullptr, nullptr};
};

// The sheet, modal; Document.cfg written on OK when something changed.
void ShowDocumentTypesSheet(QWidget* parent = nullptr);

} // namespace doctypes::ui
