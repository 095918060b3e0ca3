#include "PBrowser/ui/OpenProject.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

COpenProject::COpenProject(QWidget* parent)
    : CProjectBrowser(115, parent, ~quint32(QvSubfolderTypes), QvTypeProject | QvTypeFolder)
{
    setWindowTitle(QStringLiteral("Открыть проект"));
    // Opening a folder as a chosen section type comes with its own dialog; until then the
    // button is there but disabled.
    auto* convert = new QPushButton(QStringLiteral("&Конвертировать..."), this);
    convert->setEnabled(false);
    auto* groups = new QGroupBox(QStringLiteral("Группы"), this);
    auto* add = new QPushButton(QStringLiteral("Добавить"), groups);
    auto* remove = new QPushButton(QStringLiteral("Удалить"), groups);
    auto* box = new QVBoxLayout(groups);
    box->addWidget(add);
    box->addWidget(remove);
    sideLayout()->addSpacing(12);
    sideLayout()->addWidget(convert);
    sideLayout()->addSpacing(12);
    sideLayout()->addWidget(groups);
    addControl(IdConvert, convert);
    addControl(IdAddGroup, add);
    addControl(IdRemoveGroup, remove);
    connect(add, &QPushButton::clicked, this, [this] { OnRegisterGroup(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemoveGroup(); });
}
