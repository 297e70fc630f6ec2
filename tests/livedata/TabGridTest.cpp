/*
 * Checks the reference grid that sits on a table widget: 100 rows by 15 columns, with throttle
 * labels in column 0, RPM labels in row 99 and reference values in the rest. Values live as cell
 * text, so lookups and saving parse that text. The tests cover sizing, filling, lookup, the binary
 * block and painting.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <sstream>

#include "livedata/StreamInt32.h"
#include "livedata/TabGrid.h"
#include "platform/Exceptions.h"

namespace {

class TabGridTest : public ::testing::Test {
protected:
    TabGridTest() : widget(100, 15) {
        // The size must be set before the grid is built, because the grid derives its cell sizes
        // from it. The widget is declared before the grid and so outlives it.
        widget.resize(800, 2000);
        grid = std::make_unique<TTabGrid>(&widget);
        grid->FillDefaults(25, 6500, 100);
    }
    QTableWidget widget;
    std::unique_ptr<TTabGrid> grid;
};

}  // namespace

TEST_F(TabGridTest, SizesCellsToTheWidget) {
    EXPECT_EQ(widget.rowHeight(0), 2000 / 100);
    // The width is shared by 16, one more than the 15 columns, and the widget then shrinks to the
    // 750 its columns need.
    EXPECT_EQ(widget.columnWidth(0), 800 / 16);
    EXPECT_EQ(widget.width(), 50 * 15);
    EXPECT_EQ(widget.height(), 20 * 100);
}

TEST_F(TabGridTest, DefaultsAndFill) {
    EXPECT_EQ(grid->CellText(0, 0), "100");
    EXPECT_EQ(grid->CellText(98, 0), "2");
    // The RPM step is 6500 / 14 columns, cut to 464, so the last label is 14 * 464 = 6496 and not
    // 6500.
    EXPECT_EQ(grid->CellText(99, 1), "464");
    EXPECT_EQ(grid->CellText(99, 14), "6496");
    EXPECT_EQ(grid->CellText(99, 0), "");
    EXPECT_EQ(grid->CellText(50, 7), "25");
    grid->Fill(147);
    EXPECT_EQ(grid->CellText(0, 1), "147");
    EXPECT_EQ(grid->CellText(98, 14), "147");
    EXPECT_EQ(grid->CellText(0, 0), "100");  // labels stay
    EXPECT_EQ(grid->CellText(99, 3), "1392");
}

// Equal bounds leave no span to divide by, so the call stores 0..255 in the grid's fields. The
// next call works with that range: 128 * 100 / 255 is 50.
TEST_F(TabGridTest, TpsPercentKeepsTheMendedRange) {
    grid->FTpsMin = 7;
    grid->FTpsMax = 7;
    EXPECT_EQ(grid->TpsPercent(100), 3);
    EXPECT_EQ(grid->FTpsMin, 0);
    EXPECT_EQ(grid->FTpsMax, 255);
    EXPECT_EQ(grid->TpsPercent(128), 50);
}

TEST_F(TabGridTest, LookupReadsTheCellAndSelectsIt) {
    grid->SetCellText(3, 6, "31");
    grid->FTpsMin = 0;
    grid->FTpsMax = 500;
    EXPECT_EQ(grid->LookupReference(487, 3000), 31);  // 97.4 % -> row 3, 3000 RPM -> column 6
    EXPECT_EQ(widget.currentRow(), 3);
    EXPECT_EQ(widget.currentColumn(), 6);
    grid->SetCellText(98, 1, "  -4x");
    grid->FTpsMax = 100;
    // 1 % would fall on the RPM label row 99 and 463 RPM on the label column 0, so both are held
    // at the nearest reference cell. Parsing skips leading blanks and stops at the first character
    // that is no digit.
    EXPECT_EQ(grid->LookupReference(1, 463), -4);
    EXPECT_EQ(widget.currentRow(), 98);
    EXPECT_EQ(widget.currentColumn(), 1);
}

TEST_F(TabGridTest, BlockRoundTrip) {
    grid->FTpsMin = -3;
    grid->FTpsMax = 212;
    grid->SetCellText(0, 1, "-1");
    grid->SetCellText(5, 5, "70000");
    grid->SetCellText(6, 6, "abc");
    grid->SetCellText(7, 7, "12 34");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    grid->SaveToStream(buffer);
    // Two 4-byte bounds and 1499 cells of 2 bytes make 3006; the empty corner cell is not stored.
    ASSERT_EQ(buffer.size(), 3006);
    const QByteArray bytes = buffer.data();
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFD);  // -3 low byte first
    EXPECT_EQ(static_cast<uint8_t>(bytes[8]), 0);     // row 0 label 100, high byte first
    EXPECT_EQ(static_cast<uint8_t>(bytes[9]), 100);

    QTableWidget other(100, 15);
    TTabGrid copy(&other);
    buffer.seek(0);
    copy.LoadFromStream(buffer);
    EXPECT_EQ(copy.FTpsMin, -3);
    EXPECT_EQ(copy.FTpsMax, 212);
    EXPECT_EQ(copy.CellText(0, 0), "100");
    EXPECT_EQ(copy.CellText(99, 14), "6496");
    // A cell keeps the low 16 bits of its number and is read back unsigned: -1 becomes 65535 and
    // 70000 becomes 70000 - 65536 = 4464. Text without a leading number is stored as 0.
    EXPECT_EQ(copy.CellText(0, 1), "65535");
    EXPECT_EQ(copy.CellText(5, 5), "4464");
    EXPECT_EQ(copy.CellText(6, 6), "0");
    EXPECT_EQ(copy.CellText(7, 7), "12");
    EXPECT_EQ(copy.CellText(50, 7), "25");
    EXPECT_EQ(copy.CellText(99, 0), "");

    // The same block through a standard stream.
    std::stringstream ss;
    grid->SaveToStream(ss);
    EXPECT_EQ(ss.str(), bytes.toStdString());
}

// Loading writes straight into the grid, row by row, with no rollback. The bounds and two whole
// cells stay, while the half-read third cell keeps its old 25.
TEST_F(TabGridTest, ShortBlockRaisesAndKeepsWhatWasRead) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    WriteInt32(buffer, 10);
    WriteInt32(buffer, 200);
    const char cells[] = {0, 55, 0, 77, 0};  // two cells and half of a third
    buffer.write(cells, sizeof cells);
    buffer.seek(0);
    try {
        grid->LoadFromStream(buffer);
        FAIL() << "no read error";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    EXPECT_EQ(grid->FTpsMin, 10);
    EXPECT_EQ(grid->FTpsMax, 200);
    EXPECT_EQ(grid->CellText(0, 0), "55");
    EXPECT_EQ(grid->CellText(0, 1), "77");
    EXPECT_EQ(grid->CellText(0, 2), "25");
}

TEST_F(TabGridTest, PaintsLabelBackgroundsAtHalfOpacity) {
    struct Case { int row, col; QRgb full; bool filled; };
    const Case cases[] = {
        {0, 0, 0xFF960BC2, true},   // TPS label
        {99, 3, 0xFF6495ED, true},  // RPM label
        {99, 0, 0xFF808080, true},  // corner
        {10, 5, 0xFFFFFFFF, false}, // reference cell: no background
    };
    // Paints one cell with DrawCell itself, or with the painter installed on the widget.
    auto paint = [&](int row, int col, bool installed) {
        QImage image(50, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        QStyleOptionViewItem opt;
        opt.rect = image.rect();
        opt.font = widget.font();
        const QModelIndex index = widget.model()->index(row, col);
        if (installed) widget.itemDelegate()->paint(&p, opt, index);
        else TTabGrid::DrawCell(&p, opt, index);
        // The painter must be finished before its image is handed back.
        p.end();
        return image;
    };
    for (const auto& c : cases) {
        const QImage image = paint(c.row, c.col, false);
        EXPECT_EQ(paint(c.row, c.col, true), image) << "the grid paints with DrawCell";
        QColor got = image.pixelColor(1, 1);
        QColor full = QColor::fromRgba(c.full);
        // Half opacity over white is the mean of the colour and 255: red 0x96 = 150 gives 202. The
        // tolerance of 2 leaves room for rounding in the blend.
        auto half = [](int v) { return (v + 255) / 2; };
        int want = c.filled ? half(full.red()) : 255;
        EXPECT_NEAR(got.red(), want, 2) << c.row << "," << c.col;
        EXPECT_NEAR(got.blue(), c.filled ? half(full.blue()) : 255, 2);
    }
}
