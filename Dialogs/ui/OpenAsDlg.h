#pragma once
// The open-as dialog (resource 124 "Открыть как") and the convert dialog (127 "Конвертировать"):
// the section types a folder is offered as, the folder, and OK / "&Конвертировать". The logic is
// COpenAs (Dialogs/Openas.h); this only shows it.
#include "Dialogs/Openas.h"

#include <QDialog>
#include <QHash>

class QListWidget;

namespace convert {
class CConvertUi;
}

class COpenAsDlg : public QDialog {
    Q_OBJECT
public:
    enum { IdOk = 1, IdCancel = 2, IdConvert = 80, IdList = 1022, IdFolder = 1023, IdHelp = 57670, IdText = 1024 };

    // resource: OpenAsOpen (124) or OpenAsConvert (127). ui: what the conversion asks through
    // (the program's windows when null).
    COpenAsDlg(const QString& folder, const QString& group, const QString& project, QList<OpenAsTemplate> templates,
               int resource, QWidget* parent = nullptr, convert::CConvertUi* ui = nullptr);
    ~COpenAsDlg() override;

    // OpenAsOk with chosen() set, OpenAsCancel, or OpenAsFailed (nothing to offer). The dialog is
    // shown only when the folder's content and the templates leave a choice.
    int DoModal();
    CSectionTemplate* chosen() const { return m_logic.chosen(); }
    int chosenIndex() const { return m_logic.chosenIndex(); }
    const COpenAs& logic() const { return m_logic; }

    QWidget* control(int id) const { return m_controls.value(id); }
    QListWidget* list() const { return m_list; }

private:
    void OnOK();
    void OnConvert();
    int selectedRow() const;

    COpenAs m_logic;
    convert::CConvertUi* m_ui;
    QListWidget* m_list = nullptr;
    QHash<int, QWidget*> m_controls;
};
