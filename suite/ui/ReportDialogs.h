#pragma once
// The widgets of the report library: the output dialog (device, copies, importance, numbering,
// date, spacing, collection, paper), the progress of a report being written (cancellable), the
// printer (QPrinter through Qt's CUPS plugin), and the viewer dialog of a project's dossier.
#include "suite/report/OutputSettings.h"
#include "suite/report/ViewerStore.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace suite::ui {

class OutputDialog : public QDialog {
    Q_OBJECT
public:
    OutputDialog(suite::report::OutputDialogState& state, QWidget* parent = nullptr);
    // Puts what the user chose back into the state.
    void apply();

    QButtonGroup* devices() const { return m_devices; }
    QButtonGroup* collections() const { return m_collections; }
    QSpinBox* copies() const { return m_copies; }
    QLineEdit* firstPage() const { return m_firstPage; }
    QCheckBox* currentDate() const { return m_currentDate; }
    QLineEdit* date() const { return m_date; }
    QLineEdit* documentName() const { return m_document; }

private:
    suite::report::OutputDialogState& m_state;
    QLineEdit* m_document = nullptr;
    QLineEdit* m_shortName = nullptr;
    QButtonGroup* m_devices = nullptr;
    QComboBox* m_printer = nullptr;
    QSpinBox* m_copies = nullptr;
    QComboBox* m_importance = nullptr;
    QLineEdit* m_firstPage = nullptr;
    QCheckBox* m_currentDate = nullptr;
    QLineEdit* m_date = nullptr;
    QComboBox* m_spacing = nullptr;
    QButtonGroup* m_collections = nullptr;
    QComboBox* m_paper = nullptr;
};

// The outputs kept in a project's dossier: section, document or position, output, importance and
// date, with Open, Delete and Show folder.
class ViewerDialog : public QDialog {
    Q_OBJECT
public:
    ViewerDialog(const QString& group, const QString& project, QWidget* parent = nullptr);
    QTreeWidget* list() const { return m_list; }
    void refresh();
    void openSelected();
    void deleteSelected();

private:
    QString m_group, m_project;
    QTreeWidget* m_list = nullptr;
    QList<suite::report::ViewerEntry> m_entries;
};

// Installs the output dialog, the report progress and the printer (app/main.cpp).
void installReportWidgets();

} // namespace suite::ui
