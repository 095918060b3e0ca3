/*
 * Searches the index while the user types and lists the hits in a table. Each search runs in its
 * own worker thread, which touches neither widgets nor results but posts hits, unreachable groups
 * and the end to the GUI thread as queued calls. startSearch stops the previous worker and raises
 * the generation number, so calls still queued from an older search are recognised and dropped.
 * Table cells carry the index of their hit in m_hits, so rows and m_hits must be cleared and
 * filled together.
 */
#include "sections/ui/SearchDialog.h"

#include "platform/HelpService.h"
#include "platform/ui/HelpKey.h"
#include "suite/projects/SectionTypes.h"
#include "suite/runtime/FileIO.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace sections::ui {

namespace {

// addHits fills its cells in this order and the constructor's widths follow it. ColText must stay
// last: it takes the remaining width, and the fixed widths cover exactly the columns before it.
enum Column { ColGroup, ColProject, ColSection, ColItem, ColField, ColText, ColCount };

QString sectionName(const SearchHit& hit)
{
    if (hit.sectionType == QvTypeProject) return QCoreApplication::translate("SearchDialog", "Проект");
    QvSectionType t;
    // A type that the section table does not know is shown as its number.
    return suite::SectionTypes::byType(hit.sectionType, t) ? suite::SectionTypes::shownName(t.displayName) : QString::number(hit.sectionType);
}

QString fieldName(const QString& field)
{
    // The static table keeps only the source strings; translation happens at each lookup, so the
    // first call does not fix the language. A field not listed here is shown under its own name.
    static const QHash<QString, const char*> names{
        {"name", QT_TRANSLATE_NOOP("SearchDialog", "Имя")},           {"title", QT_TRANSLATE_NOOP("SearchDialog", "Название")},     {"code1", QT_TRANSLATE_NOOP("SearchDialog", "Код 1")},         {"code2", QT_TRANSLATE_NOOP("SearchDialog", "Код 2")},
        {"author", QT_TRANSLATE_NOOP("SearchDialog", "Исполнитель")}, {"program", QT_TRANSLATE_NOOP("SearchDialog", "Программа")}, {"page", QT_TRANSLATE_NOOP("SearchDialog", "Страница")},       {"Allgemein", QT_TRANSLATE_NOOP("SearchDialog", "Описание")},
        {"Architekt", QT_TRANSLATE_NOOP("SearchDialog", "Архитектор")}, {"Bauherr", QT_TRANSLATE_NOOP("SearchDialog", "Застройщик")}, {"file", QT_TRANSLATE_NOOP("SearchDialog", "Файл")},
    };
    const char* name = names.value(field, nullptr);
    return name ? QCoreApplication::translate("SearchDialog", name) : field;
}

// The text column: the matches bold on the highlight colour.
class MatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text removed, the style draws only the item's background and state; the text is
        // then drawn piece by piece on top.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : nullptr;
        if (style) style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QVariantList matches = index.data(kSearchMatchesRole).toList();
        const bool selected = opt.state & QStyle::State_Selected;
        QRect r = opt.rect.adjusted(4, 0, -4, 0);
        painter->save();
        painter->setClipRect(opt.rect);
        QFont bold = opt.font;
        bold.setBold(true);
        int pos = 0;
        // Draws one piece at the left edge of r and moves that edge by the piece's width, so
        // successive calls join up. Once no width is left, further pieces are skipped.
        const auto draw = [&](const QString& part, bool mark) {
            if (part.isEmpty() || r.width() <= 0) return;
            painter->setFont(mark ? bold : opt.font);
            const int w = QFontMetrics(painter->font()).horizontalAdvance(part);
            const QRect cell(r.left(), r.top(), w, r.height());
            // A selected row is already on the highlight colour, so there only the bold font marks
            // the match.
            if (mark && !selected) painter->fillRect(cell.adjusted(0, 2, 0, -2), opt.palette.color(QPalette::Highlight).lighter(170));
            painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter->drawText(cell, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, part);
            r.setLeft(r.left() + w);
        };
        for (const QVariant& m : matches) {
            const QPoint p = m.toPoint();
            // Each point holds start (x) and length (y). With (0, 5) in "Stahlbau", "Stahl" is
            // drawn bold, pos becomes 5 and "bau" follows plain. A match starting before pos, such
            // as (3, 4) after that one, or reaching past the text is skipped, so matches must come
            // in ascending order.
            if (p.x() < pos || p.x() + p.y() > text.size()) continue;
            draw(text.mid(pos, p.x() - pos), false);
            draw(text.mid(p.x(), p.y()), true);
            pos = p.x() + p.y();
        }
        draw(text.mid(pos), false);
        painter->restore();
    }
};

} // namespace

CSearchDialog::CSearchDialog(QWidget* parent, const QString& text) : QDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("SearchDialog", "Найти"));
    platform::setHelpPage(this, platform::help::kSearch);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QCoreApplication::translate("SearchDialog", "&Искать:"), this);
    m_text = new QLineEdit(text, this);
    m_text->setObjectName("text");
    m_text->setPlaceholderText(QCoreApplication::translate("SearchDialog", "имя, название, программа, страница ..."));
    m_text->setClearButtonEnabled(true);
    label->setBuddy(m_text);
    auto* find = new QPushButton(QCoreApplication::translate("SearchDialog", "&Найти"), this);
    find->setObjectName("find");
    // As an auto-default button it could be clicked by Enter in the text field; eventFilter
    // decides what Enter does. The buttons at the bottom are treated the same way.
    find->setAutoDefault(false);
    row->addWidget(label);
    row->addWidget(m_text, 1);
    row->addWidget(find);
    layout->addLayout(row);

    m_model = new QStandardItemModel(0, ColCount, this);
    m_model->setHorizontalHeaderLabels({QCoreApplication::translate("SearchDialog", "Группа"), QCoreApplication::translate("SearchDialog", "Проект"), QCoreApplication::translate("SearchDialog", "Раздел"),
                                        QCoreApplication::translate("SearchDialog", "Элемент"), QCoreApplication::translate("SearchDialog", "Поле"), QCoreApplication::translate("SearchDialog", "Текст")});
    m_results = new QTreeView(this);
    m_results->setObjectName("results");
    m_results->setModel(m_model);
    m_results->setRootIsDecorated(false);
    m_results->setUniformRowHeights(true);
    m_results->setAllColumnsShowFocus(true);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->setItemDelegateForColumn(ColText, new MatchDelegate(m_results));
    m_results->header()->setStretchLastSection(true);
    const int widths[] = {110, 110, 90, 90, 90};
    for (int c = 0; c < ColText; ++c) m_results->setColumnWidth(c, widths[c]);
    layout->addWidget(m_results, 1);

    m_status = new QLabel(this);
    m_status->setObjectName("status");
    // Group names and error texts go into this label, and by default QLabel would interpret
    // anything that looks like markup.
    m_status->setTextFormat(Qt::PlainText);
    layout->addWidget(m_status);

    auto* buttons = new QDialogButtonBox(this);
    m_open = buttons->addButton(QCoreApplication::translate("SearchDialog", "&Открыть"), QDialogButtonBox::AcceptRole);
    m_open->setObjectName("open");
    QPushButton* close = buttons->addButton(QCoreApplication::translate("SearchDialog", "Закрыть"), QDialogButtonBox::RejectRole);
    auto* help = buttons->addButton(QDialogButtonBox::Help);
    help->setText(QCoreApplication::translate("SearchDialog", "Справка"));
    for (QPushButton* b : {m_open, close, help}) b->setAutoDefault(false);
    platform::ui::connectHelpButton(help, this);
    layout->addWidget(buttons);
    connect(m_open, &QPushButton::clicked, this, [this] { openCurrent(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(300);
    connect(m_pause, &QTimer::timeout, this, &CSearchDialog::startSearch);
    // Each edit restarts the timer, so the search begins 300 ms after the last one. textEdited is
    // not emitted when code sets the text.
    connect(m_text, &QLineEdit::textEdited, this, [this] { m_pause->start(); });
    connect(find, &QPushButton::clicked, this, &CSearchDialog::startSearch);
    connect(m_results, &QTreeView::doubleClicked, this, [this] { openCurrent(); });
    connect(m_results->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateButtons(); });
    m_text->installEventFilter(this);
    m_results->installEventFilter(this);

    resize(820, 460);
    updateButtons();
    // Waits for the event loop, so the search starts only after the constructor has returned.
    if (!text.isEmpty()) QTimer::singleShot(0, this, &CSearchDialog::startSearch);
}

// The worker's callbacks hold this dialog's pointer, so the thread must have ended before the
// object goes away.
CSearchDialog::~CSearchDialog() { stopWorker(); }

int CSearchDialog::resultCount() const { return m_found; }

void CSearchDialog::stopWorker()
{
    // startSearch creates the cancel flag before the worker, so a worker never exists without one.
    if (!m_worker) return;
    *m_cancel = true;
    // Blocks the GUI thread until the search notices the flag; a QThread must not be deleted while
    // it runs. The wait cannot deadlock on the callbacks, because they are queued and do not wait
    // for the GUI.
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
}

void CSearchDialog::startSearch()
{
    // A search started by the button or Enter makes the pending one superfluous.
    m_pause->stop();
    stopWorker();
    // Stopping the worker does not remove calls it has already posted; they carry the old number
    // and are ignored on arrival.
    ++m_generation;
    m_hits.clear();
    m_found = 0;
    m_unreachable.clear();
    m_model->removeRows(0, m_model->rowCount());
    updateButtons();
    // Kept untrimmed, exactly as in the field, because eventFilter compares the two to tell
    // whether the results are up to date.
    m_searchedText = m_text->text();
    if (searchWords(m_searchedText).isEmpty()) {
        m_status->setText(QString());
        return;
    }
    m_status->setText(QCoreApplication::translate("SearchDialog", "Поиск..."));
    // Each search gets its own flag, so cancelling an old one cannot affect the next. The thread's
    // copy of the shared pointer keeps the flag alive.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const int generation = m_generation;
    SearchRequest request;
    request.text = m_searchedText;
    const QString path = m_indexPath;
    auto cancel = m_cancel;
    // The request, path and number are captured by value, so the thread never reads members that
    // the GUI thread may change.
    m_worker = QThread::create([this, request, path, cancel, generation] {
        SearchIndex index(path.isEmpty() ? SearchIndex::defaultPath() : path);
        SearchCallbacks callbacks;
        callbacks.cancelled = [cancel] { return cancel->load(); };
        callbacks.hits = [this, generation](const QList<SearchHit>& hits) {
            // The list is copied into the queued call, since addHits runs later, when the worker
            // may have moved on.
            QMetaObject::invokeMethod(this, [this, generation, hits] { addHits(generation, hits); }, Qt::QueuedConnection);
        };
        callbacks.unreachable = [this, generation](const QString& group, const QString& why) {
            QMetaObject::invokeMethod(this, [=, this] { groupUnreachable(generation, group, why); }, Qt::QueuedConnection);
        };
        const SearchOutcome outcome = index.search(request, callbacks);
        if (!cancel->load())
            QMetaObject::invokeMethod(this, [this, generation, outcome] { searchEnded(generation, outcome); }, Qt::QueuedConnection);
    });
    m_worker->start();
}

void CSearchDialog::addHits(int generation, const QList<SearchHit>& hits)
{
    if (generation != m_generation) return;
    // Only the first batch selects a row; later ones must not move a selection the user has made
    // meanwhile.
    const bool first = m_hits.isEmpty();
    // Counts the hits that are not listed too: if the limit were 100, 130 hits would give 100 rows
    // and m_found 130, and searchEnded would report both numbers.
    m_found += int(hits.size());
    for (const SearchHit& h : hits) {
        if (m_hits.size() >= kMaxListed) break;   // a word that is everywhere: the count tells
        QList<QStandardItem*> cells;
        const QString texts[] = {h.group, fio_displayName(h.project), sectionName(h),
                                 h.sectionType == QvTypeProject ? QString() : h.item, fieldName(h.field), h.text};
        for (const QString& t : texts) {
            auto* cell = new QStandardItem(t);
            // The size before the append below is the index this hit will get, and openCurrent
            // uses it to find the hit again.
            cell->setData(int(m_hits.size()), kSearchHitRole);
            cells.append(cell);
        }
        QVariantList matches;
        for (const auto& [start, length] : h.matches) matches.append(QPoint(start, length));
        cells[ColText]->setData(matches, kSearchMatchesRole);
        cells[ColText]->setToolTip(h.text);
        m_model->appendRow(cells);
        m_hits.append(h);
    }
    if (first && !m_hits.isEmpty())
        m_results->selectionModel()->setCurrentIndex(m_model->index(0, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_status->setText(QCoreApplication::translate("SearchDialog", "Поиск... найдено: %1").arg(m_found));
    updateButtons();
}

void CSearchDialog::groupUnreachable(int generation, const QString& group, const QString& why)
{
    if (generation != m_generation) return;
    // Only collected here, because the next addHits would overwrite the status line; searchEnded
    // appends the list.
    m_unreachable.append(QStringLiteral("%1 (%2)").arg(group, why));
}

void CSearchDialog::searchEnded(int generation, const SearchOutcome& outcome)
{
    if (generation != m_generation) return;
    // The worker may already have been stopped after posting its end. Otherwise this post was its
    // last act, so the wait is short.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    // The error is shown only when no group at all could be searched; after a partial search the
    // hits count, and the failed groups are added below.
    QString text = outcome.groupsSearched == 0 && !outcome.error.isEmpty()
                       ? QCoreApplication::translate("SearchDialog", "Поиск невозможен: %1").arg(outcome.error)
                       : m_hits.isEmpty() ? QCoreApplication::translate("SearchDialog", "Ничего не найдено.")
                       : m_found > m_hits.size()
                           ? QCoreApplication::translate("SearchDialog", "Найдено: %1, показаны первые %2; уточните текст.").arg(m_found).arg(m_hits.size())
                           : QCoreApplication::translate("SearchDialog", "Найдено: %1").arg(m_found);
    if (!m_unreachable.isEmpty()) text += QCoreApplication::translate("SearchDialog", "   Недоступны: %1").arg(m_unreachable.join(", "));
    m_status->setText(text);
    updateButtons();
}

void CSearchDialog::updateButtons() { m_open->setEnabled(m_results->currentIndex().isValid()); }

bool CSearchDialog::openCurrent()
{
    const QModelIndex current = m_results->currentIndex();
    if (!current.isValid()) return false;
    const int hit = current.data(kSearchHitRole).toInt();
    // Returning false leaves the dialog open; eventFilter relies on that to start a search
    // instead.
    if (hit < 0 || hit >= m_hits.size()) return false;
    // The hit is copied before the dialog closes, so the caller can read it after exec().
    m_chosen = m_hits[hit];
    stopWorker();
    accept();
    return true;
}

bool CSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_text) {
        if (enter) {
            // Enter opens the result at hand once the field's text was searched; else it searches now.
            if (m_text->text() == m_searchedText && !m_pause->isActive() && openCurrent()) return true;
            startSearch();
            return true;
        }
        // Lets the user go from typing to the results without the mouse; with no rows the key
        // keeps its usual effect.
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown) && m_model->rowCount() > 0) {
            m_results->setFocus();
            return true;
        }
    } else if (watched == m_results && enter) {
        // The key is consumed even when nothing could be opened, so the tree and the dialog do not
        // handle it as well.
        openCurrent();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace sections::ui
