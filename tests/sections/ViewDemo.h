/*
 * Turns a prepared list of records into positions and draws each as a row of cells, with counters
 * and switches that tests can read or set. The data goes from nextRecords() into a DemoDoc when it
 * is constructed, becomes DemoPos objects in ReadPositions(), and reaches the cells in
 * DemoView::PrepareDrawLine(). makeTemplate() joins document and view, so the record list has to
 * be filled before the template creates a document.
 */
#pragma once
// A position list section for tests, the screenshot program and the benchmark: each position has
// a designation, a title, a date and a calculation state; the view shows them as a line of four
// columns (designation order, without case, date order, picture). It is no section type of the
// program: a test's template names it.
#include "sections/DrawingBitmaps.h"
#include "sections/Lnprdoc.h"
#include "sections/Lnprview.h"
#include "sections/Prdoctmp.h"
#include "PositionDoc.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace demo {

class DemoPos : public CFileProjPos {
public:
    QString title;
    QString date;
    int state = 0;
};

// Plain values that can be copied and listed before any document exists; DemoPos is the same data
// as a position in a document.
struct DemoRecord {
    QString name;
    QString title;
    QString date;
    int state = 0;
};

// What the next DemoDoc reads.
inline QList<DemoRecord>& nextRecords()
{
    // Documents copy this list and do not empty it, so a later one starts with the same records
    // unless a test changes it.
    static QList<DemoRecord> records;
    return records;
}

// n positions "P<k>" with titles, dates and states that vary from row to row.
inline QList<DemoRecord> generated(int count)
{
    static const char* words[] = {"Stütze", "Träger", "Decke", "Fundament", "Wand", "Dach", "Treppe"};
    QList<DemoRecord> list;
    list.reserve(count);
    // A fixed start makes the list the same on every run, so results can be compared.
    quint32 seed = 12345;
    for (int k = 0; k < count; ++k) {
        // Unsigned arithmetic wraps at 2^32 by definition. The first round gives 3554416254, and
        // from it the row "P16254", "Dach 0", "19.04.99 16:58:00", state 2.
        seed = seed * 1103515245u + 12345u;
        // Days end at 28, so each date is valid in any month. Years run from 80 to 119 and are
        // printed modulo 100, so both 80 to 99 and 00 to 19 occur.
        const int day = 1 + int(seed % 28), month = 1 + int((seed >> 5) % 12), year = int((seed >> 9) % 40) + 80;
        list.append({QString("P%1").arg(seed % 100000), QString("%1 %2").arg(words[(seed >> 3) % 7]).arg(k % 97),
                     QString::asprintf("%02d.%02d.%02d %02d:%02d:00", day, month, year % 100, int((seed >> 13) % 24),
                                       int((seed >> 17) % 60)),
                     int((seed >> 21) % 4)});
    }
    return list;
}

class DemoDoc : public fixture::PositionDoc<CLinProjDoc, DemoPos> {
public:
    // Copied at construction; a test can still change the copy before ReadPositions() runs.
    QList<DemoRecord> records = nextRecords();
    QStringList defaultActions;   // "index name" for each OnDefaultAction
    bool refuseRenames = false;

    void ReadPositions() override
    {
        for (const DemoRecord& r : records) {
            // Built here and not through AppendNamed(), because the extra fields need the concrete
            // type. The back pointer to the document then has to be set by hand.
            auto pos = std::make_unique<DemoPos>();
            pos->m_pDoc = this;
            pos->SetName(r.name);
            pos->title = r.title;
            pos->date = r.date;
            pos->state = r.state;
            AppendPosition(std::move(pos));
        }
    }
    // Nothing is stored, so records keeps its contents whatever happens to the positions.
    void SavePositions() override {}
    bool RenamePosition(int index, const QString& oldText, CProjPos* position, const QString& newName, QString& outName,
                        CProjPos*& outPosition) override
    {
        // A refusal returns false and hands back the old text with the unchanged position;
        // otherwise the base class does the renaming.
        if (!refuseRenames) return CLinProjDoc::RenamePosition(index, oldText, position, newName, outName, outPosition);
        outName = oldText;
        outPosition = position;
        return false;
    }
};

class DemoView : public CLinProjView {
public:
    explicit DemoView(CLinProjDoc* doc) : CLinProjView(doc) {}

    QList<CDrawElemDesc> PrepareDrawLineInitElems() override
    {
        // The index of a column is also the cell index in PrepareDrawLine(), so both must be
        // changed together. The four images of the last column match the states 0 to 3 that
        // generated() produces.
        QList<CDrawElemDesc> d(4);
        d[0].m_nWidth = 8;
        d[0].m_szTitle = QString::fromUtf8("Позиция");
        d[0].m_nCompare = CompareKindDesignation;
        d[1].m_nWidth = 24;
        d[1].m_szTitle = QString::fromUtf8("Заголовок");
        d[1].m_nCompare = CompareKindNoCase;
        d[2].m_nWidth = 16;
        d[2].m_szTitle = QString::fromUtf8("Дата");
        d[2].m_nCompare = CompareKindDateTime;
        d[2].m_nAlign = DrawAlignRight;
        d[3].m_nKind = DrawElemImage;
        d[3].m_nBitmap = sections::BitmapCalcState;
        d[3].m_nImages = 4;
        d[3].m_nAlign = DrawAlignCentre;
        d[3].m_szTitle = QString::fromUtf8("Расчет");
        return d;
    }
    void PrepareDrawLine(int controlId, const CProjPos* record, CLineCells& cells) override
    {
        // Counted before the record is looked at, so calls without a usable record count too.
        ++prepared;
        if (controlId == kStatusButtonId) ++preparedForStatus;
        // Cleared before the type check, so a null record or one of another class gives an empty
        // row and not the cells of the row before.
        cells.Clear();
        const auto* pos = dynamic_cast<const DemoPos*>(record);
        if (!pos) return;
        cells.SetText(0, pos->m_szName);
        cells.SetText(1, pos->title);
        cells.SetText(2, pos->date);
        cells.SetImage(3, pos->state);
    }
    void OnDefaultAction(int index, CProjPos* record) override
    {
        // Logged as, for example, "0 P16254"; without a record only the index and a blank remain.
        // A document of another class logs nothing.
        if (auto* doc = dynamic_cast<DemoDoc*>(GetDocument()))
            doc->defaultActions.append(QString("%1 %2").arg(index).arg(record ? record->m_szName : QString()));
    }

    int prepared = 0;
    int preparedForStatus = 0;
};

// The view is returned as a raw pointer and the frame that receives it has to delete it, as
// fixture::TestFrame does in its destructor.
inline std::unique_ptr<CProjDocTemplate> makeTemplate(int resourceId = 109, int type = 1)
{
    return std::make_unique<CProjDocTemplate>(
        resourceId, type, [] { return std::unique_ptr<CProjDoc>(new DemoDoc); },
        [](CProjDoc& doc) -> CDocView* { return new DemoView(dynamic_cast<CLinProjDoc*>(&doc)); });
}

} // namespace demo
