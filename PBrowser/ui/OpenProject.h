#pragma once
// The open-project dialog: groups, drives, folders and projects (no sections); a project or a
// plain folder can be chosen, or given to the conversion (1027). Registers and removes groups.
#include "PBrowser/ui/ProjectBrowser.h"

class COpenProject : public CProjectBrowser {
    Q_OBJECT
public:
    enum { IdConvert = 1027, IdAddGroup = 1025, IdRemoveGroup = 1026 };
    explicit COpenProject(QWidget* parent = nullptr);

    // Set when the dialog ended (with Cancel) by 1027: the selection is the folder or project to
    // convert.
    bool m_bConvert = false;

private:
    void OnConvert();
};
