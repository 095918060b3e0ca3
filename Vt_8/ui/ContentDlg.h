#pragma once
// The contents editor "Содержание" (resource 216): the grid over the rows of CContentEdit with
// the switch of each row in the vertical header, and the buttons around it. "Вывод" saves and
// ends with OK; "Закрыть" asks before it drops changes.
#include "Vt_8/ContentEdit.h"

#include <QDialog>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

class QPushButton;

// The fixed first column: each row's switch on a raised frame, sunken and bold in the focused row.
class CContentHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit CContentHeader(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// Single-line cell editor: at most 255 characters, line breaks typed or pasted become blanks;
// Enter commits and tells the grid to move on.
class CContentDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;
signals:
    void enterPressed();
};

class CContentGridCtrl : public QTableView {
    Q_OBJECT
public:
    enum { IdGrid = 1062 };
    explicit CContentGridCtrl(QWidget* parent = nullptr);

    // Enter: the next column, from the last one the first column of the next row.
    void MoveOnEnter();
    void FitColumns();
    // Takes the text of a cell being edited (before saving).
    void CommitEdit();
    // The rule for a column border dragged by the user: the next column takes the difference.
    void ColumnResized(int column, int oldWidth, int newWidth);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_bResizing = false;
};

class CContentDlg : public QDialog {
    Q_OBJECT
public:
    enum { IdOutput = 1, IdClose = 2, IdInsert = 3, IdAdd = 4, IdDelete = 6, IdToggle = 8, IdAllOn = 9, IdAllOff = 10,
           IdHelp = 57670 };
    static constexpr auto kIniSection = "VT8ContentDlg";

    explicit CContentDlg(CVT8ProjDoc& document, QWidget* parent = nullptr);
    ~CContentDlg() override;   // the column widths and the size go back to dossier.ini

    // Opens the contents file and fills the grid (wait cursor); false after message 79.
    bool Open();
    CContentEdit& model() { return m_model; }
    CContentGridCtrl* grid() const { return m_pGrid; }
    QPushButton* button(int id) const;

    // The widths of the switch column and the three columns as dossier.ini gives them (a value
    // missing or out of reason takes its default).
    static QList<long> ReadColumnWidths(const QString& profile);

    void accept() override;   // "Вывод"
    void reject() override;   // "Закрыть", Escape

private:
    void OnInsert();
    void OnAdd();
    void OnDelete();
    void Focus(int row, int column);

    CContentEdit m_model;
    CContentGridCtrl* m_pGrid;
    QString m_profile;
};
