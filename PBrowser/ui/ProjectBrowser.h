#pragma once
// The browsing dialog over the project tree: an indented list with pictures and tree lines, the
// information line of the selected node, opening and closing nodes, and the chosen node as
// section type, folder, project and group.
#include "PBrowser/ProjectTree.h"

#include <QDialog>
#include <QHash>
#include <memory>

class CBrowseDelegate;
class COpenGroupWatcher;
class CPictureStrip;
class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;

class CProjectBrowser : public QDialog {
    Q_OBJECT
public:
    // Control ids.
    enum { IdOk = 1, IdCancel = 2, IdList = 1002, IdInfo = 1003, IdHelp = 57670 };

    CProjectBrowser(int resource, QWidget* parent, quint32 showMask, quint32 acceptMask);
    ~CProjectBrowser() override;

    // The selection: set before the dialog opens as pre-selection, holds the choice after OK.
    quint32 m_nSectionType = 0;
    QString m_szFolder;
    QString m_szProject;
    QString m_szGroup;

    int resource() const { return m_nResource; }
    quint32 showMask() const { return m_nShowMask; }
    quint32 acceptMask() const { return m_nAcceptMask; }
    QWidget* control(int id) const { return m_controls.value(id); }
    ProjectTree* tree() const { return m_tree; }
    QListView* list() const { return m_list; }
    const CPictureStrip& pictures() const { return *m_strip; }
    // What keeps the open groups' rows current (live listings).
    COpenGroupWatcher* groupWatcher() const { return m_groupWatcher; }
    int currentRow() const;
    void selectRow(int row);

    // Opening and closing the node of a row, keeping the list where it is.
    int openNode(int row);
    int closeNode(int row);

protected:
    // Builds the tree and applies the pre-selection; called once, when the dialog is first shown.
    virtual void OnInitDialog();
    virtual void OnOK();
    void UpdateButtons();
    // Takes the node of row into the selection members.
    void TakeSelection(int row);

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void addControl(int id, QWidget* widget) { m_controls.insert(id, widget); }
    // The column beside the list, below OK, Cancel and Help: for the controls of a derived dialog.
    QVBoxLayout* sideLayout() const { return m_side; }
    QPushButton* okButton() const { return m_ok; }
    QLabel* infoLine() const { return m_info; }

    // Buttons 1025 and 1026 of the dialogs that have them.
    void OnRegisterGroup();
    void OnRemoveGroup();

    bool m_bBrowse = true;   // false: a dialog without list, whose target is preset

private:
    void OnDblclk();

    int m_nResource;
    quint32 m_nShowMask;
    quint32 m_nAcceptMask;
    bool m_bInitialised = false;
    std::unique_ptr<CPictureStrip> m_strip;
    ProjectTree* m_tree;
    CBrowseDelegate* m_delegate;
    COpenGroupWatcher* m_groupWatcher;
    QListView* m_list;
    QLabel* m_info;
    QPushButton* m_ok;
    QVBoxLayout* m_side;
    QHash<int, QWidget*> m_controls;
};
