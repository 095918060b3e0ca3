// The rows of a position list: a new order keeps each row's selection and the current row with
// their records, and a renamed row takes the record and text that the document returned.
#include "sections/Lnprdoc.h"
#include "sections/PosListModel.h"

#include <QItemSelectionModel>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Member order matters here: the model keeps raw pointers to the records, and the selection is
// constructed from the model. Destruction runs in reverse, so the selection goes first, then the
// model, then the records.
struct Rows {
    std::vector<std::unique_ptr<CFileProjPos>> records;
    CPosListModel model;
    QItemSelectionModel selection{&model};
    explicit Rows(const QStringList& names)
    {
        QList<CProjPos*> list;
        for (const QString& name : names) {
            // Each record sits on the heap behind its own pointer, so its address stays the same
            // when the vector grows and the pointers in the list remain usable.
            records.push_back(std::make_unique<CFileProjPos>());
            records.back()->SetName(name);
            list.append(records.back().get());
        }
        model.SetRecords(list);
    }
    QStringList names() const
    {
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row) list.append(model.data(model.index(row)).toString());
        return list;
    }
    QStringList selected() const
    {
        // The rows are walked from top to bottom, so the result is in display order, not in the
        // order in which they were selected.
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row)
            if (selection.isSelected(model.index(row))) list.append(model.data(model.index(row)).toString());
        return list;
    }
};

} // namespace

TEST(PositionListRows, ANewOrderKeepsSelectionAndCurrentRowWithTheirRecords)
{
    Rows rows({"A", "B", "C", "D"});
    rows.selection.select(rows.model.index(1), QItemSelectionModel::Select);
    rows.selection.select(rows.model.index(3), QItemSelectionModel::Select);
    // NoUpdate moves the current index without touching the selection, so the two are set up
    // independently.
    rows.selection.setCurrentIndex(rows.model.index(3), QItemSelectionModel::NoUpdate);
    // Row 3 moves to 0 and row 1 to 2, so the selected D and B are now read in that order.
    rows.model.ReorderRows({3, 2, 1, 0});
    EXPECT_EQ(rows.names(), (QStringList{"D", "C", "B", "A"}));
    EXPECT_EQ(rows.selected(), (QStringList{"D", "B"}));
    EXPECT_EQ(rows.selection.currentIndex().row(), 0);
    EXPECT_EQ(rows.model.RecordAt(0), rows.records[3].get());
    EXPECT_EQ(rows.model.RowOf(rows.records[0].get()), 3);

    // An order that does not cover the rows is ignored.
    rows.model.ReorderRows({0, 1});
    EXPECT_EQ(rows.names(), (QStringList{"D", "C", "B", "A"}));
}

TEST(PositionListRows, AReplacedRowShowsTheReturnedRecordOrItsText)
{
    Rows rows({"A", "B"});
    CFileProjPos other;
    other.SetName("Z");
    rows.model.ReplaceRow(1, &other, "Z");
    EXPECT_EQ(rows.model.RecordAt(1), &other);
    EXPECT_EQ(rows.model.RowOf(&other), 1);
    // The replaced record still exists in the fixture, but the model no longer finds it.
    EXPECT_EQ(rows.model.RowOf(rows.records[1].get()), -1);
    EXPECT_EQ(rows.names(), (QStringList{"A", "Z"}));
    // A null record is allowed: the row stays and shows only its text.
    rows.model.ReplaceRow(1, nullptr, "gone");
    EXPECT_EQ(rows.model.RecordAt(1), nullptr);
    EXPECT_EQ(rows.model.RowOf(&other), -1);
    // Clearing detaches the record from row 0 while the row keeps its text "A".
    rows.model.ClearRecord(rows.records[0].get());
    EXPECT_EQ(rows.model.RowOf(rows.records[0].get()), -1);
    EXPECT_EQ(rows.names(), (QStringList{"A", "gone"}));
    rows.model.ReplaceRow(5, &other, "X");   // outside: nothing
    EXPECT_EQ(rows.model.rowCount(), 2);
}
