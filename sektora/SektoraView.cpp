#include "sektora/SektoraView.h"

#include "platform/MessageService.h"
#include "sektora/SektoraDoc.h"

#include <QItemSelection>
#include <QtConcurrent>

CSektoraProjView::CSektoraProjView(CSektoraProjDoc* document) : CDirProjView(document)
{
    connect(&m_decode, &QFutureWatcher<sektora::Preview>::finished, this, &CSektoraProjView::OnDecoded);
    // A click or an arrow key selects before it moves the focus: the pane follows the focus.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateStatusText(); });
}

CSektoraProjView::~CSektoraProjView()
{
    // The decoding works on copies only (folder, name, listing): it may end after the view.
    m_decode.disconnect(this);
}

CSektoraProjDoc* CSektoraProjView::GetSektoraDocument() const { return qobject_cast<CSektoraProjDoc*>(GetDocument()); }

QList<CDrawElemDesc> CSektoraProjView::PrepareDrawLineInitElems()
{
    const QStringList titles = platform::messageText(kColumnTitles).split('\n');
    CDrawElemDesc name;
    name.m_nKind = DrawElemText;
    name.m_nWidth = 20;
    name.m_szTitle = titles.value(0);
    CDrawElemDesc date = name;
    date.m_nWidth = 8;
    date.m_szTitle = titles.value(1);
    // The date reads day first: it sorts as a date.
    date.m_nCompare = CompareKindDateTime;
    return {name, date};
}

void CSektoraProjView::PrepareDrawLine(int, const CProjPos* record, CLineCells& cells)
{
    cells.Clear();
    const auto* profile = dynamic_cast<const CSektoraPos*>(record);
    if (!profile) return;
    cells.SetText(0, profile->m_szName);
    cells.SetText(1, profile->DateText());
}

void CSektoraProjView::OnDefaultAction(int, CProjPos*)
{
    if (CSektoraProjDoc* doc = GetSektoraDocument()) doc->OpenProfile();
}

void CSektoraProjView::OnUpdate(CDocView* sender, int hint, CProjPos* position)
{
    CDirProjView::OnUpdate(sender, hint, position);
    if (hint == HintRebuild || !position) return;
    const int row = model()->RowOf(position);
    if (row < 0) return;
    selectionModel()->setCurrentIndex(model()->index(row), QItemSelectionModel::ClearAndSelect);
    UpdateStatusText();
}

CSektoraProjView::NamedSelection CSektoraProjView::SelectionByName() const
{
    NamedSelection kept;
    kept.focusedRow = FocusedRow();
    if (kept.focusedRow >= 0) kept.focused = RowName(kept.focusedRow);
    for (int row : SelectedRows()) kept.selected.append(RowName(row));
    return kept;
}

void CSektoraProjView::RestoreSelection(const NamedSelection& kept)
{
    const int rows = model()->rowCount();
    if (rows == 0 || (kept.focused.isEmpty() && kept.selected.isEmpty())) return;
    const QSet<QString> selectedNames(kept.selected.cbegin(), kept.selected.cend());
    int focusRow = -1;
    QItemSelection selection;
    for (int row = 0; row < rows; ++row) {
        const QString name = RowName(row);
        if (name == kept.focused && focusRow < 0) focusRow = row;
        if (selectedNames.contains(name)) selection.select(model()->index(row), model()->index(row));
    }
    // The focused profile went: its neighbour takes the focus.
    if (focusRow < 0) focusRow = std::clamp(kept.focusedRow, 0, rows - 1);
    if (selection.isEmpty()) selection.select(model()->index(focusRow), model()->index(focusRow));
    {
        const QSignalBlocker block(selectionModel());
        selectionModel()->setCurrentIndex(model()->index(focusRow), QItemSelectionModel::NoUpdate);
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    if (m_pWnd) {
        m_pWnd->ScrollToRow(focusRow);
        m_pWnd->RepaintList();
    }
    UpdateStatusText();
}

// ---- the preview pane ------------------------------------------------------------------------------

int CSektoraProjView::PreviewBound() const
{
    const QSize size = m_pPreview ? m_pPreview->PictureSize() : QSize();
    const int side = std::max(size.width(), size.height());
    // Not laid out yet: decoded for the largest pane.
    return side < 16 ? sektora::kMaxPreviewSide : std::min(side, sektora::kMaxPreviewSide);
}

void CSektoraProjView::UpdateStatusText()
{
    CDirProjView::UpdateStatusText();
    if (!m_pPreview) return;
    CSektoraProjDoc* doc = GetSektoraDocument();
    auto* profile = doc ? dynamic_cast<CSektoraPos*>(doc->GetFocusedPosition()) : nullptr;
    if (!profile) {
        m_wantedName.clear();
        m_shownName.clear();
        m_pPreview->ResetPicture();
        m_pPreview->SetPictureText(platform::messageText(kNoPreviewAtAll));
    } else {
        ShowPreviewOf(profile);
    }
    m_pPreview->RepaintPicture();
}

void CSektoraProjView::ShowPreviewOf(CSektoraPos* profile)
{
    CSektoraProjDoc* doc = GetSektoraDocument();
    m_wantedName = profile->m_szName;
    if (profile->HasPreview() && !profile->PreviewOutdated(doc->m_szSectionDir, PreviewBound())) {
        m_pPreview->SetPicture(profile->preview().image);
        m_pPreview->SetPictureText(platform::messageText(kNoPreviewFor, {profile->m_szName}));
        m_shownName = profile->m_szName;
        return;
    }
    // While the picture is decoded the pane keeps the same profile's earlier picture (the list was
    // read again), or stays empty rather than saying there is none.
    if (m_shownName != profile->m_szName) {
        m_pPreview->ResetPicture();
        m_pPreview->SetPictureText(QString());
        m_shownName.clear();
    }
    StartDecode(profile->m_szName);
}

void CSektoraProjView::StartDecode(const QString& name)
{
    // One decoding at a time: when it ends, the profile that has the focus then gets its turn.
    if (m_decode.isRunning()) return;
    CSektoraProjDoc* doc = GetSektoraDocument();
    if (!doc) return;
    m_pendingName = name;
    const QString folder = doc->m_szSectionDir;
    const int bound = PreviewBound();
    std::shared_ptr<const sektora::FolderListing> listing = doc->folderListing();
    m_decode.setFuture(QtConcurrent::run(
        [folder, name, bound, listing] { return sektora::loadPreview(folder, name, bound, listing.get()); }));
}

void CSektoraProjView::OnDecoded()
{
    const QString name = m_pendingName;
    m_pendingName.clear();
    CSektoraProjDoc* doc = GetSektoraDocument();
    if (!doc || !m_decode.future().isValid() || m_decode.future().resultCount() == 0) return;
    const sektora::Preview result = m_decode.result();
    // The records may have been read again meanwhile: the profile is looked up by its name.
    if (auto* profile = dynamic_cast<CSektoraPos*>(doc->FindPosition(name))) profile->SetPreview(result);
    if (m_wantedName.isEmpty()) return;
    if (m_wantedName != name) {
        if (auto* wanted = dynamic_cast<CSektoraPos*>(doc->GetFocusedPosition()); wanted && m_pPreview)
            UpdateStatusText();
        return;
    }
    if (m_pPreview) {
        m_pPreview->SetPicture(result.image);
        m_pPreview->SetPictureText(platform::messageText(kNoPreviewFor, {name}));
        m_pPreview->RepaintPicture();
        m_shownName = name;
    }
    emit previewShown(name);
}
