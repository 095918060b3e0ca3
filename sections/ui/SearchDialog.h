#pragma once
// "Найти": a text field and the items of every group that match it, listed as the groups are read
// (group, project, section, item, field, the text with the match marked). The search starts as
// the user types (after a short pause) or with Enter; Enter on a result, a double click or
// "Открыть" ends the dialog with that result.
#include "sections/SearchIndex.h"

#include <QDialog>
#include <QList>

#include <atomic>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QThread;
class QTimer;
class QTreeView;

namespace sections::ui {

class CSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit CSearchDialog(QWidget* parent = nullptr, const QString& text = QString());
    ~CSearchDialog() override;

    // The result chosen (after Accepted).
    const SearchHit& chosen() const { return m_chosen; }
    // Starts the search of the field's text now (what the pause after typing does).
    void startSearch();
    bool searching() const { return m_worker != nullptr; }
    int resultCount() const;   // hits found (the list shows kMaxListed of them at most)
    static constexpr int kMaxListed = 2000;
    // The index file used (tests): empty for the suite home's own.
    void setIndexPath(const QString& path) { m_indexPath = path; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addHits(int generation, const QList<SearchHit>& hits);
    void groupUnreachable(int generation, const QString& group, const QString& why);
    void searchEnded(int generation, const SearchOutcome& outcome);
    void stopWorker();
    bool openCurrent();
    void updateButtons();

    QLineEdit* m_text = nullptr;
    QTreeView* m_results = nullptr;
    QStandardItemModel* m_model = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_open = nullptr;
    QTimer* m_pause = nullptr;
    QList<SearchHit> m_hits;   // the listed ones
    int m_found = 0;
    QStringList m_unreachable;
    SearchHit m_chosen;
    QString m_indexPath;
    QString m_searchedText;
    int m_generation = 0;
    QThread* m_worker = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

// The item's cell: the text with the matches drawn bold on the highlight colour (roles below).
inline constexpr int kSearchMatchesRole = Qt::UserRole + 1;   // QList<QPoint>(start, length)
inline constexpr int kSearchHitRole = Qt::UserRole + 2;       // index into the dialog's hits

} // namespace sections::ui
