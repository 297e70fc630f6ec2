// The grid's own cell painter and its sizing.
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "livedata/TabGrid.h"

// Paints every cell of the reference grid and fits the grid to its widget. The constructor sets
// the cell sizes and installs the delegate, whose paint hands each cell to the static DrawCell.
// DrawCell picks colours and font size from the cell's position alone and keeps no state between
// cells.
class TTabGrid::CellPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        DrawCell(p, option, index);
    }
};

void TTabGrid::DrawCell(QPainter* p, const QStyleOptionViewItem& option,
                        const QModelIndex& index) {
    const int rows = index.model()->rowCount(), row = index.row(), col = index.column();
    const bool lastRow = row == rows - 1;
    // An ordinary reference cell leaves background invalid, which skips the label fill below.
    QColor background, textColour(0xFF000000u);
    int pointSize = 12;
    if (col == 0 && !lastRow) {
        background = QColor::fromRgba(0xFF960BC2u);
        pointSize = 10;
    } else if (lastRow && col > 0) {
        background = QColor::fromRgba(0xFF6495EDu);
        pointSize = 10;
    } else if (lastRow && col == 0) {
        background = QColor::fromRgba(0xFF808080u);
        textColour = QColor::fromRgba(0xFF808080u);
        pointSize = 0;  // unchanged
    }
    p->save();
    if (background.isValid()) {
        p->setOpacity(0.5);
        p->fillRect(option.rect, background);
        // Back to full opacity, or the tint and the text would be drawn half transparent too.
        p->setOpacity(1.0);
    }
    if (option.state & QStyle::State_Selected) {
        // The selection follows the reference in use.
        QColor hl = option.palette.highlight().color();
        hl.setAlpha(110);
        p->fillRect(option.rect, hl);
    }
    QFont font = option.font;
    if (pointSize > 0) font.setPointSize(pointSize);
    // A text wider than a narrow cell takes a smaller size rather than spill over.
    const QString text = index.data(Qt::DisplayRole).toString();
    // A font sized in pixels reports a point size of -1, so it skips the loop and is never shrunk.
    while (font.pointSize() > 6 &&
           QFontMetrics(font).horizontalAdvance(text) > option.rect.width() - 2)
        font.setPointSize(font.pointSize() - 1);
    p->setFont(font);
    p->setPen(textColour);
    p->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    p->restore();
}

TTabGrid::TTabGrid(QTableWidget* grid) : FGrid(grid) {
    const int rows = FGrid->rowCount(), cols = FGrid->columnCount();
    if (rows > 0 && cols > 0) {
        const int rowHeight = std::max(1, FGrid->height() / rows);
        // One column's width stays spare: 800 pixels and 15 columns give 800 / 16 = 50, and the
        // widget shrinks to 750.
        const int colWidth = std::max(1, FGrid->width() / (cols + 1));
        FGrid->resize(colWidth * cols, rowHeight * rows);
        for (int r = 0; r < rows; ++r) FGrid->setRowHeight(r, rowHeight);
        for (int c = 0; c < cols; ++c) FGrid->setColumnWidth(c, colWidth);
    }
    FGrid->setWordWrap(false);
    // The view does not own its delegate; the grid passed as parent deletes it.
    FGrid->setItemDelegate(new CellPainter(FGrid));
}
