#pragma once
// The view of the Sektora section: the profiles' names and dates, and beside the list a square
// pane with the focused profile's preview. The view decodes previews off the user-interface
// thread at the pane's size and talks to the pane only through CSektoraPreviewWnd.
#include "sections/Dirprjvw.h"
#include "sektora/SektoraPreview.h"

#include <QFutureWatcher>
#include <QImage>
#include <QSet>
#include <QStringList>

class CSektoraProjDoc;
class CSektoraPos;

// The picture pane as the view sees it; the widget layer implements it.
class CSektoraPreviewWnd {
public:
    virtual ~CSektoraPreviewWnd() = default;
    // No picture, and the text shown instead.
    virtual void ResetPicture() = 0;
    virtual void SetPicture(const QImage& picture) = 0;   // the pane keeps its own copy
    virtual void SetPictureText(const QString& text) = 0;
    virtual void RepaintPicture() = 0;
    // The pane's size in device pixels (what a preview is decoded for).
    virtual QSize PictureSize() const = 0;
};

class CSektoraProjView : public CDirProjView {
    Q_OBJECT
public:
    static constexpr int kColumnTitles = 93;   // "Название\nДата"
    static constexpr int kNoPreviewAtAll = 94;
    static constexpr int kNoPreviewFor = 95;

    explicit CSektoraProjView(CSektoraProjDoc* document);
    ~CSektoraProjView() override;

    CSektoraProjDoc* GetSektoraDocument() const;
    void SetPreviewWnd(CSektoraPreviewWnd* wnd) { m_pPreview = wnd; }
    CSektoraPreviewWnd* PreviewWnd() const { return m_pPreview; }

    QList<CDrawElemDesc> PrepareDrawLineInitElems() override;
    void PrepareDrawLine(int controlId, const CProjPos* record, CLineCells& cells) override;
    void OnDefaultAction(int index, CProjPos* record) override;
    // A profile given as hint becomes the only selected row.
    void OnUpdate(CDocView* sender, int hint, CProjPos* position) override;
    void UpdateStatusText() override;

    // Focus and selection by name, across a reading of the list that frees every record.
    struct NamedSelection {
        QString focused;
        QStringList selected;
        int focusedRow = -1;
    };
    NamedSelection SelectionByName() const;
    void RestoreSelection(const NamedSelection& selection);

    // Whether a preview is being decoded (tests wait for it to end).
    bool PreviewPending() const { return m_pendingName.size() > 0; }

signals:
    // A preview that was decoded off the user-interface thread is shown (or was not found).
    void previewShown(const QString& name);

private:
    void ShowPreviewOf(CSektoraPos* profile);
    void StartDecode(const QString& name);
    void OnDecoded();
    int PreviewBound() const;

    CSektoraPreviewWnd* m_pPreview = nullptr;
    QFutureWatcher<sektora::Preview> m_decode;
    QString m_pendingName;    // the profile whose preview is being decoded
    QString m_wantedName;     // the profile that has the focus now
    QString m_shownName;      // the profile whose preview the pane shows (or says it has none)
};
