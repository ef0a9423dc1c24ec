#include "grid_fixture.h"

#include "common/IGridUtils.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "support/gridCells.h"
#include "support/scriptedDialogs.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

namespace quvo::test {
namespace {

// The cell text's margins and the grid line inside the cell.
constexpr int cellPadding = 7;

class GridAdjust : public GridOnDataSet {
protected:
    // Table W of 150 rows: WIDE is short but for a longer text on row 90 and a far longer one
    // on row 120; NULLS is null in the first 100 rows; CAPPED is 100 characters everywhere.
    void SetUp() override
    {
        GridOnDataSet::SetUp();
        exec(*session, "create table w (id number(5), wide varchar2(80), nulls varchar2(80), "
                       "a_long_column_title varchar2(5), capped varchar2(100))");
        oracle::TOracleQuery insert;
        insert.SetSession(session);
        insert.SQL.SetText("insert into w values (:id, :wide, :nulls, 'x', rpad('y', 100, 'y'))");
        insert.DeclareVariable("id", oracle::otInteger);
        insert.DeclareVariable("wide", oracle::otString);
        insert.DeclareVariable("nulls", oracle::otString);
        for (int id = 1; id <= 150; ++id) {
            insert.SetVariable("id", id);
            insert.SetVariable("wide", id == 90 ? wideIn100 : id == 120 ? wideAfter100 : QStringLiteral("w"));
            insert.SetVariable("nulls", id > 100 ? QString(40, QLatin1Char('n')) : QVariant());
            insert.Execute();
        }
        session->Commit();
        rows.SetReadBuffer(25);
    }

    int textWidth(const QString &text) const { return fontTextWidth(grid->font(), text) + cellPadding; }
    int titleWidth(const QString &text) const
    {
        return fontTextWidth(grid->horizontalHeader()->font(), text) + cellPadding;
    }

    const QString wideIn100 = QStringLiteral("wwwwwwwwwwwwwwww");
    const QString wideAfter100 = QString(60, QLatin1Char('x'));
};

TEST_F(GridAdjust, FitsColumnsToTitlesAndTheFirstHundredRowsCappedAtAThird)
{
    showGrid("select id, wide, nulls, a_long_column_title, capped from w order by id");
    ASSERT_EQ(grid->width(), 600);
    rows.SetRecNo(40);
    grid->scrollTo(grid->currentIndex(), QAbstractItemView::PositionAtCenter);
    const int scrolled = grid->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    AdjustGridColumns(grid.get(), 100, 33);
    EXPECT_EQ(grid->columnWidth(1), qMax(titleWidth("WIDE"), textWidth(wideIn100)))
        << "row 120 is not measured, row 90 is";
    EXPECT_LT(grid->columnWidth(1), textWidth(wideAfter100));
    EXPECT_EQ(grid->columnWidth(2), qMax(titleWidth("NULLS"), textWidth("null")));
    EXPECT_EQ(grid->columnWidth(3), titleWidth("A_LONG_COLUMN_TITLE"));
    EXPECT_EQ(grid->columnWidth(4), 198) << "a third of 600 pixels";
    grid->resize(700, 400);
    QApplication::processEvents();
    EXPECT_EQ(grid->columnWidth(4), 198) << "the grid's own fitting gives way to the window's rule";
    EXPECT_GE(rows.RecordCount(), 100);
    EXPECT_LT(rows.RecordCount(), 150);

    EXPECT_EQ(rows.RecNo(), 40);
    EXPECT_EQ(grid->currentIndex().row(), 39);
    EXPECT_EQ(grid->verticalScrollBar()->value(), scrolled) << "the current record stays on its screen row";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(GridAdjust, WithoutTitleOrCapTheRowsAloneDecide)
{
    showGrid("select id, wide, nulls, a_long_column_title, capped from w order by id");
    grid->setColumnHidden(0, true);
    AdjustGridColumns(grid.get(), 0, 0);
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_EQ(grid->columnWidth(1), textWidth(wideIn100));
    EXPECT_EQ(grid->columnWidth(3), textWidth("x"));
    EXPECT_EQ(grid->columnWidth(4), textWidth(QString(100, QLatin1Char('y'))));
}

TEST_F(GridAdjust, DateAndTimestampColumnsShowTheirWholeValues)
{
    exec(*session, "create table d (id number(5), made date, stamped timestamp)");
    exec(*session, "insert into d values (1, to_date('2026-12-28 23:58:59', 'YYYY-MM-DD HH24:MI:SS'), "
                   "to_timestamp('2026-12-28 23:58:59.123456', 'YYYY-MM-DD HH24:MI:SS.FF'))");
    for (const char *format : {"DD.MM.YYYY HH24:MI:SS", "DD-MON-RR"}) {
        SCOPED_TRACE(format);
        exec(*session, QStringLiteral("alter session set nls_date_format = '%1'").arg(format));
        rows.Close();
        showGrid("select id, made, stamped from d");
        AdjustGridColumns(grid.get(), 100, 33);
        for (int column = 1; column <= 2; ++column) {
            EXPECT_TRUE(cellShowsWholeText(*grid, 0, column))
                << grid->model()->index(0, column).data().toString().toStdString();
        }
    }
}

TEST_F(GridAdjust, ChangesNothingWithoutOpenData)
{
    AdjustGridColumns(nullptr, 100, 33);
    TThemedDBGrid empty;
    AdjustGridColumns(&empty, 100, 33);

    showGrid("select id, wide from w");
    grid->setColumnWidth(1, 77);
    rows.Close();
    AdjustGridColumns(grid.get(), 100, 33);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    rows.Open();
    EXPECT_EQ(grid->columnWidth(1), 77);
}

// A model whose reading fails as a lost connection or a driver error would.
class FailingModel : public QStandardItemModel {
public:
    FailingModel(const QString &message) : QStandardItemModel(3, 2), m_message(message)
    {
        setHorizontalHeaderLabels({"A", "B"});
    }
    bool canFetchMore(const QModelIndex &) const override { return true; }
    void fetchMore(const QModelIndex &) override { throw oracle::EOracleError(3113, m_message); }

private:
    QString m_message;
};

TEST(GridAdjustErrors, ShowsTheErrorUnlessItIsTheMultipleStepOneAndKeepsTheWidths)
{
    struct Case {
        QString message;
        QString shown;  // empty: nothing shown
    };
    const Case cases[] = {
        {"ORA-03113: end-of-file on communication channel",
         "NAPAKA AdjustGridColumns: EOracleError: ORA-03113: end-of-file on communication channel"},
        {"Multiple-step operation generated errors. Check each status value.", ""},
    };
    for (const Case &c : cases) {
        FailingModel failing(c.message);
        TThemedDBGrid grid;
        grid.setModel(&failing);
        grid.setColumnWidth(0, 55);
        DialogScript dialogs;
        if (!c.shown.isEmpty())
            dialogs->expect(DialogKind::Custom, c.shown, mrOk);
        AdjustGridColumns(&grid, 100, 33);
        EXPECT_EQ(dialogs->requests().size(), c.shown.isEmpty() ? 0 : 1) << c.message.toStdString();
        if (!dialogs->requests().isEmpty()) {
            EXPECT_EQ(dialogs->requests().front().text, c.shown);
        }
        EXPECT_EQ(grid.columnWidth(0), 55);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// Painted columns of a 100 x 20 cell after drawNullCell, and the darkest grey painted.
struct Ink {
    int left = -1;
    int right = -1;
    int darkest = 255;
};

Ink drawnNull(const QModelIndex &index)
{
    QImage image(100, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 20);
    option.font = QApplication::font();
    {
        QPainter painter(&image);
        drawNullCell(&painter, option, index);
    }
    Ink ink;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const int grey = qGray(image.pixel(x, y));
            if (grey == 255)
                continue;
            ink.left = ink.left < 0 ? x : ink.left;
            ink.right = x;
            ink.darkest = qMin(ink.darkest, grey);
        }
    }
    return ink;
}

TEST(GridNullCell, WritesAGreyNullByTheColumnAlignment)
{
    QStandardItemModel cells(1, 4);
    cells.setData(cells.index(0, 0), int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    cells.setData(cells.index(0, 1), int(Qt::AlignLeft | Qt::AlignVCenter), Qt::TextAlignmentRole);
    cells.setData(cells.index(0, 2), int(Qt::AlignHCenter | Qt::AlignVCenter), Qt::TextAlignmentRole);
    cells.setData(cells.index(0, 3), QStringLiteral("value"));
    const int width = fontTextWidth(QApplication::font(), "null");

    const Ink right = drawnNull(cells.index(0, 0));
    EXPECT_LE(right.right, 100 - 3 - 1);
    EXPECT_GE(right.right, 100 - 3 - 3);
    EXPECT_GE(right.left, 100 - 3 - width);
    EXPECT_GE(right.darkest, 0xC0 - 1) << "silver, never darker";

    const Ink left = drawnNull(cells.index(0, 1));
    EXPECT_GE(left.left, 2);
    EXPECT_LE(left.left, 4);

    const Ink centre = drawnNull(cells.index(0, 2));
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 50, 2);

    EXPECT_EQ(drawnNull(cells.index(0, 3)).left, -1) << "a cell with a value is left alone";
}

}  // namespace
}  // namespace quvo::test
