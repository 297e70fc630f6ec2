// The O2 reference grid on the main form's table widget.
//
// Rows 0..R-2 of column 0 hold the TPS percent labels (descending), columns 1..C-1 of the
// last row the RPM labels (ascending), the rest the O2 reference values in the units of
// the O2 channel. Every cell holds decimal text; the form's grid is 100 rows by 15
// columns. The grid also keeps the TPS raw range (FTpsMin..FTpsMax) by which TPS codes
// become percent.
//
// UI thread only. The grid widget belongs to the form and must outlive this object; the
// cell painter installed on it is owned by the widget.
#pragma once

#include <QIODevice>
#include <QString>
#include <QTableWidget>
#include <cstdint>
#include <istream>
#include <ostream>

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

class TTabGrid {
public:
    // Sizes the rows and columns to the widget and installs the cell painter.
    explicit TTabGrid(QTableWidget* grid);

    // Every reference cell := value; TPS labels tpsMax - (tpsMax / (R-1)) * r, RPM labels
    // (rpmMax / (C-1)) * c.
    void FillDefaults(int32_t value, int32_t rpmMax, int32_t tpsMax);
    // Every reference cell := value; the labels stay.
    void Fill(int32_t value);

    // Percent of a TPS code over FTpsMin..FTpsMax; an empty range becomes 0..255 for good.
    int32_t TpsPercent(int32_t raw);
    // The reference value for a TPS code and an engine speed; selects its cell.
    int32_t LookupReference(int32_t tps, int32_t rpm);

    // The grid's block of the program-state file: FTpsMin, FTpsMax (low byte first), then
    // every cell but the last row's column 0, row by row, as 16-bit values high byte
    // first. A short stream raises the read error; cells read before it keep their text.
    void SaveToStream(QIODevice& stream);
    void LoadFromStream(QIODevice& stream);
    void SaveToStream(std::ostream& stream);
    void LoadFromStream(std::istream& stream);

    // The grid's cell painter, installed on the widget: label backgrounds at half opacity,
    // the selection tinted, every text centred on one line.
    static void DrawCell(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index);

    // Text of a cell ("" for one never written).
    QString CellText(int row, int col) const;
    void SetCellText(int row, int col, const QString& text);

    int32_t FTpsMin = 0;
    int32_t FTpsMax = 255;
    QTableWidget* FGrid;

private:
    class CellPainter;

    template <class Writer> void WriteCells(Writer&& write);
    template <class Reader> void ReadCells(Reader&& read);
    static void WriteCellValue(uint8_t out[2], const QString& text, int maxChars);
    static QString ReadCellValue(const uint8_t in[2]);
};
