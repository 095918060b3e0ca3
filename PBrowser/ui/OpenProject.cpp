#include "PBrowser/ui/OpenProject.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

COpenProject::COpenProject(QWidget* parent)
    : CProjectBrowser(115, parent, ~quint32(QvSubfolderTypes), QvTypeProject | QvTypeFolder)
{
    setWindowTitle(QStringLiteral("Открыть проект"));
    auto* convert = new QPushButton(QStringLiteral("&Конвертировать..."), this);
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
    connect(convert, &QPushButton::clicked, this, [this] { OnConvert(); });
    connect(add, &QPushButton::clicked, this, [this] { OnRegisterGroup(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemoveGroup(); });
}

void COpenProject::OnConvert()
{
    const int row = currentRow();
    if (!tree()->acceptable(row, QvTypeProject | QvTypeFolder)) return;
    TakeSelection(row);
    m_bConvert = true;
    reject();
}
