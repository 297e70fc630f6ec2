/*
 * Fills, looks up and stores a reference grid whose values live as text in the widget's cells. A
 * lookup parses the labels afresh, so edited labels count at once. Saving and loading go through
 * WriteCells and ReadCells, which take the device access as a callable, so the Qt and standard
 * streams share one layout. The TPS range goes ahead of the cells, and both directions must keep
 * that order.
 */
#include "livedata/TabGrid.h"

#include <vector>

#include "livedata/StreamInt32.h"
#include "livedata/core/GridCore.h"

namespace {

int32_t IntValue(const QString& text) { return live::CellIntValue(text.toStdString()); }

}  // namespace

QString TTabGrid::CellText(int row, int col) const {
    const QTableWidgetItem* item = FGrid->item(row, col);
    return item ? item->text() : QString();
}

// A cell never written has no item, so the first write makes one; setItem hands it to the widget.
void TTabGrid::SetCellText(int row, int col, const QString& text) {
    QTableWidgetItem* item = FGrid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        FGrid->setItem(row, col, item);
    }
    item->setText(text);
}

void TTabGrid::FillDefaults(int32_t value, int32_t rpmMax, int32_t tpsMax) {
    Fill(value);
    const int rows = FGrid->rowCount(), cols = FGrid->columnCount();
    auto rowLabels = live::DefaultRowLabels(rows, tpsMax);
    for (size_t r = 0; r < rowLabels.size(); ++r)
        SetCellText(static_cast<int>(r), 0, QString::number(rowLabels[r]));
    // The loop starts at 1 because column 0 of the last row is the corner, which holds no label.
    // With 15 columns and rpmMax 7000 the labels run 500, 1000 .. 7000.
    auto colLabels = live::DefaultColLabels(cols, rpmMax);
    for (size_t c = 1; c < colLabels.size(); ++c)
        SetCellText(rows - 1, static_cast<int>(c), QString::number(colLabels[c]));
}

void TTabGrid::Fill(int32_t value) {
    const QString text = QString::number(value);
    for (int r = 0; r < FGrid->rowCount() - 1; ++r)
        for (int c = 1; c < FGrid->columnCount(); ++c) SetCellText(r, c, text);
}

// Percent may replace an empty range, so the bounds are copied back to the fields and the next
// call sees the new ones.
int32_t TTabGrid::TpsPercent(int32_t raw) {
    live::TpsRange range{FTpsMin, FTpsMax};
    int32_t p = range.Percent(raw);
    FTpsMin = range.min;
    FTpsMax = range.max;
    return p;
}

int32_t TTabGrid::LookupReference(int32_t tps, int32_t rpm) {
    const int rows = FGrid->rowCount(), cols = FGrid->columnCount();
    if (rows < 2 || cols < 2) return 0;
    // The leading 0 fills the place of column 0, so an index in colLabels is also a grid column;
    // the row labels stop before the RPM row.
    std::vector<int32_t> rowLabels, colLabels(1, 0);
    for (int r = 0; r <= rows - 2; ++r) rowLabels.push_back(IntValue(CellText(r, 0)));
    for (int c = 1; c < cols; ++c) colLabels.push_back(IntValue(CellText(rows - 1, c)));
    live::GridCell cell = live::LookupCell(live::TpsRange{FTpsMin, FTpsMax}, tps, rpm, rowLabels,
                                           colLabels);
    FGrid->setCurrentCell(cell.row, cell.col);
    return IntValue(CellText(cell.row, cell.col));
}

// 300 is stored as 1, 44 and ReadCellValue gives back 1 * 256 + 44 = 300.
void TTabGrid::WriteCellValue(uint8_t out[2], const QString& text, int maxChars) {
    uint16_t v = live::CellStoredValue(text.toStdString(), maxChars);
    out[0] = static_cast<uint8_t>(v >> 8);
    out[1] = static_cast<uint8_t>(v & 0xFF);
}

QString TTabGrid::ReadCellValue(const uint8_t in[2]) { return QString::number(in[0] * 256 + in[1]); }

// Gathers the cells first, so the stream gets one write: 100 rows by 15 columns give 1499 cells,
// 2998 bytes.
template <class Writer>
void TTabGrid::WriteCells(Writer&& write) {
    const int rows = FGrid->rowCount(), cols = FGrid->columnCount();
    std::vector<uint8_t> block;
    block.reserve(static_cast<size_t>(rows * cols * 2));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (r == rows - 1 && c == 0) continue;
            uint8_t b[2];
            WriteCellValue(b, CellText(r, c), 4);
            block.insert(block.end(), b, b + 2);
        }
    write(block.data(), static_cast<int64_t>(block.size()));
}

template <class Reader>
void TTabGrid::ReadCells(Reader&& read) {
    const int rows = FGrid->rowCount(), cols = FGrid->columnCount();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Must skip the same corner as WriteCells, or the RPM labels after it would shift by
            // one column.
            if (r == rows - 1 && c == 0) continue;
            uint8_t b[2];
            read(b, 2);
            SetCellText(r, c, ReadCellValue(b));
        }
}

void TTabGrid::SaveToStream(QIODevice& stream) {
    WriteInt32(stream, FTpsMin);
    WriteInt32(stream, FTpsMax);
    WriteCells([&](const uint8_t* d, int64_t n) { WriteExact(stream, d, n); });
}

void TTabGrid::LoadFromStream(QIODevice& stream) {
    FTpsMin = ReadInt32(stream);
    FTpsMax = ReadInt32(stream);
    ReadCells([&](uint8_t* d, int64_t n) { ReadExact(stream, d, n); });
}

void TTabGrid::SaveToStream(std::ostream& stream) {
    live::WriteInt32(stream, FTpsMin);
    live::WriteInt32(stream, FTpsMax);
    WriteCells([&](const uint8_t* d, int64_t n) {
        stream.write(reinterpret_cast<const char*>(d), n);
        if (!stream) live::ThrowWriteError();
    });
}

void TTabGrid::LoadFromStream(std::istream& stream) {
    FTpsMin = live::ReadInt32(stream);
    FTpsMax = live::ReadInt32(stream);
    ReadCells([&](uint8_t* d, int64_t n) {
        stream.read(reinterpret_cast<char*>(d), n);
        if (stream.gcount() != n) live::ThrowReadError();
    });
}
