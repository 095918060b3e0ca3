#pragma once
// The suite's configuration dialog as a window: the installation folder, the folder of the
// project manager's settings file and the help folder.
#include "suite/runtime/KonfDialog.h"
#include "suite/settings/PathMapping.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace suite::ui {

class KonfDialog : public QDialog {
    Q_OBJECT
public:
    KonfDialog(int mode, QWidget* parent = nullptr);

    KonfValues values() const;
    QLineEdit* rootEdit() const { return m_root; }
    QLineEdit* programEdit() const { return m_program; }
    QLineEdit* helpEdit() const { return m_help; }
    // The program sections of qv.ini (section, key, value) and the registered groups.
    QTableWidget* programTable() const { return m_programs; }
    QListWidget* groupList() const { return m_groups; }
    QList<KonfProgramEntry> programEntries() const;
    // This machine's path mapping (Windows prefix, Linux prefix), stored on OK.
    QTableWidget* pathMapTable() const { return m_pathMap; }
    QList<PathMapEntry> pathMapEntries() const;

    void accept() override;   // stores the values; stays open with the reason when it cannot

private:
    QLineEdit* m_root = nullptr;
    QLineEdit* m_program = nullptr;
    QLineEdit* m_help = nullptr;
    QLabel* m_error = nullptr;
    bool m_rootFixed = false;
    QTableWidget* m_programs = nullptr;
    QListWidget* m_groups = nullptr;
    QTableWidget* m_pathMap = nullptr;
    QList<KonfProgramEntry> m_hidden;   // shown on the first page, kept as they are here

    QWidget* ProgramsPage();
    QWidget* GroupsPage();
    QWidget* PathMapPage();
    QString pathMapProblem() const;   // the first row that cannot be stored, as the user reads it
    void FillGroups();
};

// Makes qv_konf_Dialog show this dialog (modal over the given window); 1 when OK stored values.
void installQtKonfDialog();

} // namespace suite::ui
