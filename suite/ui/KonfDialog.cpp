#include "suite/ui/KonfDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace suite::ui {
namespace {

QWidget* folderRow(QLineEdit* edit, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* browse = new QToolButton(row);
    browse->setText("...");
    layout->addWidget(edit, 1);
    layout->addWidget(browse);
    QObject::connect(browse, &QToolButton::clicked, row, [edit, row] {
        const QString chosen = QFileDialog::getExistingDirectory(row, QString::fromUtf8("Выбор папки"), edit->text());
        if (!chosen.isEmpty()) edit->setText(chosen);
    });
    return row;
}

} // namespace

KonfDialog::KonfDialog(int mode, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("Общая конфигурация"));
    const KonfValues current = readKonfValues();
    m_rootFixed = current.rootFixed;
    auto* layout = new QVBoxLayout(this);
    if (mode == 3 || mode == 1) {
        auto* reason = new QLabel(mode == 3 ? QString::fromUtf8("Файл dossier.ini не найден.")
                                            : QString::fromUtf8("Папка с DOSSIER.HLP не найдена."),
                                  this);
        reason->setObjectName("reason");
        layout->addWidget(reason);
    }
    auto* form = new QFormLayout;
    m_root = new QLineEdit(current.root, this);
    m_root->setReadOnly(m_rootFixed);
    m_program = new QLineEdit(current.programFolder, this);
    m_help = new QLineEdit(current.helpFolder, this);
    form->addRow(QString::fromUtf8("Папка установки:"), folderRow(m_root, this));
    form->addRow(QString::fromUtf8("Папка настроек (dossier.ini):"), folderRow(m_program, this));
    form->addRow(QString::fromUtf8("Папка справки:"), folderRow(m_help, this));
    layout->addLayout(form);
    m_error = new QLabel(this);
    m_error->setObjectName("error");
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &KonfDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &KonfDialog::reject);
    layout->addWidget(buttons);
    resize(560, sizeHint().height());
}

KonfValues KonfDialog::values() const { return {m_root->text(), m_rootFixed, m_program->text(), m_help->text()}; }

void KonfDialog::accept()
{
    QString error;
    if (!applyKonfValues(values(), &error)) {
        m_error->setText(error);
        m_error->show();
        return;
    }
    QDialog::accept();
}

void installQtKonfDialog()
{
    setKonfDialogBackend([](QObject* parent, int, int mode) {
        KonfDialog dialog(mode, qobject_cast<QWidget*>(parent));
        return dialog.exec() == QDialog::Accepted ? 1 : 0;
    });
}

} // namespace suite::ui
