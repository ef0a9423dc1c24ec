#include "grid_fixture.h"

#include <QImage>
#include <QSignalSpy>
#include <QStandardItemModel>

namespace quvo::test {
namespace {

QImage grabSection(QHeaderView *header, int logical)
{
    const QRect section(header->sectionViewportPosition(logical), 0, header->sectionSize(logical),
                        header->viewport()->height());
    return header->viewport()->grab(section).toImage();
}

QPoint titleCenter(QHeaderView *header, int logical)
{
    return {header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, header->height() / 2};
}

struct TitleCase {
    TGridOrigin origin;
    bool indicatorShown;
};

class GridTitles : public ::testing::TestWithParam<TitleCase> {
protected:
    void SetUp() override
    {
        items.setHorizontalHeaderLabels({"A", "B", "C"});
        for (int row = 0; row < 5; ++row)
            items.setItem(row, 0, new QStandardItem(QString::number(row)));
        grid = std::make_unique<TThemedDBGrid>(GetParam().origin);
        grid->verticalHeader()->setVisible(GetParam().indicatorShown);
        grid->setModel(&items);
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
        showActive(*grid, QSize(400, 300));
        grid->setCurrentIndex(items.index(3, 0));
    }

    QStandardItemModel items{5, 3};
    std::unique_ptr<TThemedDBGrid> grid;
};

TEST_P(GridTitles, TracksTheTitleUnderTheMouseAndThePressedTitle)
{
    const bool declared = GetParam().origin == TGridOrigin::Declared;
    const int offset = GetParam().indicatorShown ? 1 : 0;
    EXPECT_EQ(grid->AllowTitleClick(), declared);
    EXPECT_EQ(grid->HasIndicatorImages(), declared);
    EXPECT_EQ(grid->IndicatorOffset(), offset);
    QHeaderView *titles = grid->horizontalHeader();
    QSignalSpy clicks(grid.get(), &TThemedDBGrid::TitleClick);

    const QImage normal = grabSection(titles, 2);
    QTest::mouseMove(titles->viewport(), titleCenter(titles, 1));
    EXPECT_EQ(grid->PaintInfo().MouseInCol, 1 + offset);
    EXPECT_EQ(grid->Cell(), (TGridCoord{1 + offset, 0}));

    const QRect cell = grid->visualRect(items.index(3, 2));
    QTest::mouseMove(grid->viewport(), cell.center());
    EXPECT_EQ(grid->PaintInfo().MouseInCol, -1) << "a data cell is not a title";
    EXPECT_EQ(grid->Cell(), (TGridCoord{2 + offset, 4}));

    QTest::mouseMove(titles->viewport(), titleCenter(titles, 2));
    const QImage hot = grabSection(titles, 2);
    EXPECT_NE(hot, normal) << "the title under the mouse lights up";
    QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, titleCenter(titles, 2));
    EXPECT_EQ(grid->PaintInfo().ColPressed, declared);
    EXPECT_EQ(grid->PaintInfo().ColPressedIdx, declared ? 2 + offset : -1);
    EXPECT_EQ(grid->PaintInfo().MouseInCol, declared ? -1 : 2 + offset);
    const QImage pressed = grabSection(titles, 2);
    EXPECT_EQ(pressed != hot, declared) << "only a declared grid shows a pressed title";

    QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, titleCenter(titles, 2));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 2);
    EXPECT_FALSE(grid->PaintInfo().ColPressed);
    EXPECT_EQ(grid->PaintInfo().ColPressedIdx, -1);
    EXPECT_FALSE(grid->Cell().IsCell());
    EXPECT_FALSE(grid->selectionModel()->isColumnSelected(2, {})) << "a title click does not select the column";
    EXPECT_EQ(grid->currentIndex(), items.index(3, 0));

    QTest::mouseMove(titles->viewport(), titleCenter(titles, 0));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(titles->viewport(), &leave);
    EXPECT_EQ(grid->PaintInfo().MouseInCol, -1);
    EXPECT_FALSE(grid->Cell().IsCell());
}

INSTANTIATE_TEST_SUITE_P(Origins, GridTitles,
                         ::testing::Values(TitleCase{TGridOrigin::Declared, true},
                                           TitleCase{TGridOrigin::Declared, false},
                                           TitleCase{TGridOrigin::Converted, true}));

TEST(GridTitleDrag, SizingAColumnFreezesTheHotTitleUntilRelease)
{
    QStandardItemModel items(3, 3);
    items.setHorizontalHeaderLabels({"A", "B", "C"});
    TThemedDBGrid grid;
    grid.setModel(&items);
    showActive(grid, QSize(400, 300));
    QHeaderView *titles = grid.horizontalHeader();
    const int border = titles->sectionViewportPosition(0) + titles->sectionSize(0) - 1;
    const int width = grid.columnWidth(0);

    QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, QPoint(border, 5));
    EXPECT_TRUE(grid.PaintInfo().ColSizing);
    EXPECT_FALSE(grid.PaintInfo().ColPressed);
    QTest::mouseMove(titles->viewport(), QPoint(border + 40, 5));
    EXPECT_EQ(grid.PaintInfo().MouseInCol, -1) << "no hot title while sizing";
    QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, QPoint(border + 40, 5));
    EXPECT_FALSE(grid.PaintInfo().ColSizing);
    EXPECT_EQ(grid.columnWidth(0), width + 40);
}

TEST(GridTitleDrag, DraggingATitleMovesItsColumnWithoutAClick)
{
    QStandardItemModel items(3, 3);
    items.setHorizontalHeaderLabels({"A", "B", "C"});
    TThemedDBGrid grid;
    grid.setModel(&items);
    showActive(grid, QSize(400, 300));
    QSignalSpy clicks(&grid, &TThemedDBGrid::TitleClick);
    QHeaderView *titles = grid.horizontalHeader();
    const QPoint start = titleCenter(titles, 0);
    const QPoint end(titles->sectionViewportPosition(2) + titles->sectionSize(2) - 5, titles->height() / 2);

    QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(titles->viewport(), start + QPoint(QApplication::startDragDistance() + 1, 0));
    EXPECT_TRUE(grid.PaintInfo().ColMoving);
    QTest::mouseMove(titles->viewport(), end);
    EXPECT_EQ(grid.PaintInfo().MouseInCol, -1) << "no hot title while moving";
    QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, end);
    EXPECT_FALSE(grid.PaintInfo().ColMoving);
    EXPECT_EQ(titles->visualIndex(0), 2);
    EXPECT_EQ(clicks.count(), 0);
}

// Dark pixels in the indicator cell of `row`.
int indicatorInk(TThemedDBGrid &grid, int row)
{
    QHeaderView *indicator = grid.verticalHeader();
    const QRect cell(0, indicator->sectionViewportPosition(row), indicator->width(), indicator->sectionSize(row));
    const QImage image = indicator->viewport()->grab(cell).toImage();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
    }
    return ink;
}

class GridIndicator : public GridOnDataSet, public ::testing::WithParamInterface<TGridOrigin> {};

TEST_P(GridIndicator, MarksTheCurrentRecordByTheDataSetState)
{
    const bool declared = GetParam() == TGridOrigin::Declared;
    createBig(1);
    showGrid("select rowid, id, name from big order by id", GetParam());
    rows.SetLockingMode(oracle::lmNone);
    rows.SetRecNo(3);
    EXPECT_EQ(grid->IndicatorMark(2), TIndicatorMark::Browse);
    EXPECT_GT(indicatorInk(*grid, 2), 0) << "every grid draws the browse arrow";
    EXPECT_EQ(indicatorInk(*grid, 1), 0);

    rows.Edit();
    EXPECT_EQ(grid->IndicatorMark(2), TIndicatorMark::Edit);
    EXPECT_EQ(indicatorInk(*grid, 2) > 0, declared);
    rows.Cancel();

    rows.Insert();
    EXPECT_EQ(grid->IndicatorMark(2), TIndicatorMark::Insert);
    EXPECT_EQ(grid->IndicatorMark(3), TIndicatorMark::None);
    EXPECT_EQ(indicatorInk(*grid, 2) > 0, declared);
    rows.Cancel();

    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->selectionModel()->select(model->index(6, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(grid->IndicatorMark(6), TIndicatorMark::Selected);
    EXPECT_EQ(grid->IndicatorMark(5), TIndicatorMark::None);
    EXPECT_EQ(indicatorInk(*grid, 6) > 0, declared);
}

INSTANTIATE_TEST_SUITE_P(Origins, GridIndicator, ::testing::Values(TGridOrigin::Declared, TGridOrigin::Converted));

// The widths a user drags stay with the columns' fields when the data set is refreshed,
// closed and opened, or opened on another query with the same fields.
TEST_F(GridOnDataSet, KeepsColumnWidthsAfterAUserResize)
{
    createBig(3);
    showGrid("select id, name, note from big order by id");
    QHeaderView *titles = grid->horizontalHeader();
    const int idWidth = grid->columnWidth(0);
    const int defaultWidth = grid->columnWidth(1);
    const int border = titles->sectionViewportPosition(1) + titles->sectionSize(1) - 1;
    QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, QPoint(border, 5));
    QTest::mouseMove(titles->viewport(), QPoint(border + 57, 5));
    QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, QPoint(border + 57, 5));
    ASSERT_EQ(grid->columnWidth(1), defaultWidth + 57);
    EXPECT_EQ(grid->KeptColumnWidth("name"), defaultWidth + 57);

    rows.Refresh();
    EXPECT_EQ(grid->columnWidth(1), defaultWidth + 57);
    rows.Close();
    rows.Open();
    EXPECT_EQ(grid->columnWidth(1), defaultWidth + 57);
    EXPECT_EQ(grid->columnWidth(0), idWidth);

    rows.Close();
    rows.SQL.SetText("select name, id from big where id < 10");
    rows.Open();
    EXPECT_EQ(grid->columnWidth(0), defaultWidth + 57) << "the width goes with the field, not the position";
    EXPECT_EQ(grid->columnWidth(1), idWidth);
}

}  // namespace
}  // namespace quvo::test
