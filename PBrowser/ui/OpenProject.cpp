/*
 * Extends the tree dialog with buttons for conversion and for adding and removing groups. The
 * group buttons run handlers of the base class. Conversion fills the selection, sets m_bConvert
 * and ends the dialog with reject, so the caller must look at that flag before it takes a rejected
 * dialog for a cancelled one.
 */
#include "PBrowser/ui/OpenProject.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

COpenProject::COpenProject(QWidget* parent)
    : CProjectBrowser(115, parent, ~quint32(QvSubfolderTypes), QvTypeProject | QvTypeFolder)
{
    setWindowTitle(QCoreApplication::translate("OpenProject", "Открыть проект"));
    auto* convert = new QPushButton(QCoreApplication::translate("OpenProject", "&Конвертировать..."), this);
    auto* groups = new QGroupBox(QCoreApplication::translate("OpenProject", "Группы"), this);
    auto* add = new QPushButton(QCoreApplication::translate("OpenProject", "Добавить"), groups);
    auto* remove = new QPushButton(QCoreApplication::translate("OpenProject", "Удалить"), groups);
    auto* box = new QVBoxLayout(groups);
    box->addWidget(add);
    box->addWidget(remove);
    sideLayout()->addSpacing(12);
    sideLayout()->addWidget(convert);
    sideLayout()->addSpacing(12);
    sideLayout()->addWidget(groups);
    // UpdateButtons of the base class finds these buttons by number and enables them to suit the
    // current row.
    addControl(IdConvert, convert);
    addControl(IdAddGroup, add);
    addControl(IdRemoveGroup, remove);
    connect(convert, &QPushButton::clicked, this, [this] { OnConvert(); });
    connect(add, &QPushButton::clicked, this, [this] { OnRegisterGroup(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemoveGroup(); });
}

void COpenProject::OnConvert()
{
    const int row = currentRow();
    // An unsuitable row leaves the dialog open and the selection fields unchanged.
    if (!tree()->acceptable(row, QvTypeProject | QvTypeFolder)) return;
    TakeSelection(row);
    m_bConvert = true;
    reject();
}
