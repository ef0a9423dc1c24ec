#include "localDbFixture.h"

#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleNavigator.h"

#include <QCoreApplication>
#include <QTableView>

#include <future>

namespace oracle::test {
namespace {

class DataSetModel : public EveryDriver<> {
protected:
    void SetUp() override
    {
        LocalDbTest::SetUp();
        session = &logOn();
        createNumbered(*session, 1000);
        rows.SetSession(session);
        rows.SetQueryAllRecords(false);
        rows.SetReadBuffer(100);
    }

    TOracleSession *session = nullptr;
    TOracleDataSet rows;
};

TEST_P(DataSetModel, FetchesOnlyAsTheViewScrolls)
{
    rows.SQL.SetText("select rowid, id, name from t order by id");
    TOracleDataSetModel model(&rows);
    QTableView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    rows.Open();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_EQ(rows.RecordCount(), 100) << "showing the first screen reads one buffer only";
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));

    view.scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_GT(rows.RecordCount(), 100);
    EXPECT_LT(rows.RecordCount(), 1000);
    EXPECT_EQ(model.rowCount(), rows.RecordCount());

    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.data(model.index(999, 1)).toString(), "1000");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "NAME");
}

TEST_P(DataSetModel, ShowsValuesAndNullsAndEditsThroughTheDataSet)
{
    exec(*session, "update t set name = null where id = 2");
    exec(*session, "alter session set nls_date_format = 'DD.MM.YYYY'");
    rows.SQL.SetText("select rowid, id, name, to_date('05.06.2007', 'DD.MM.YYYY') d, hextoraw('0A0B') r, "
                     "2.5 f from t where id <= 3 order by id");
    rows.SetLockingMode(lmNone);
    rows.Open();
    TOracleDataSetModel model(&rows);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "name1");
    EXPECT_FALSE(model.data(model.index(1, 2)).isValid());
    EXPECT_TRUE(model.data(model.index(1, 2), TOracleDataSetModel::NullRole).toBool());
    EXPECT_FALSE(model.data(model.index(0, 2), TOracleDataSetModel::NullRole).toBool());
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), "05.06.2007");
    EXPECT_EQ(model.data(model.index(0, 4)).toString(), "0A0B");
    EXPECT_EQ(model.data(model.index(0, 5)).toString(), "2.5");
    EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);

    EXPECT_TRUE(model.setData(model.index(2, 2), "from grid"));
    session->Commit();
    EXPECT_EQ(scalar(*session, "select name from t where id = 3").toString(), "from grid");
    EXPECT_EQ(model.data(model.index(2, 2)).toString(), "from grid");

    EXPECT_FALSE(model.setData(model.index(2, 1), "not a number"));
    EXPECT_FALSE(model.LastError().isEmpty());
}

TEST_P(DataSetModel, RowsOpenedOnAWorkerReachTheModelOnTheUserInterfaceThread)
{
    rows.SQL.SetText("select id from t order by id");
    TOracleDataSetModel model(&rows);
    auto opened = std::async(std::launch::async, [&] { rows.Open(); });
    opened.get();
    EXPECT_EQ(model.rowCount(), 0) << "nothing is announced before the queued signals arrive";
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "1");
}

// The model reads fetched rows a batch at a time without the data set's lock; every change of
// the records made through the data set itself must show at the next read.
TEST_P(DataSetModel, ChangesMadeThroughTheDataSetShowAtTheNextRead)
{
    rows.SQL.SetText("select rowid, id, name from t where id <= 5 order by id");
    rows.SetCachedUpdates(true);
    rows.SetLockingMode(lmNone);
    TOracleDataSetModel model(&rows);
    rows.Open();
    const auto name = [&](int row) { return model.data(model.index(row, 2)).toString(); };
    EXPECT_EQ(name(0), "name1");

    rows.Edit();
    EXPECT_EQ(name(0), "name1");
    rows.FieldByName("NAME").SetValue("edited");
    EXPECT_EQ(name(0), "edited") << "an edit not yet posted";
    rows.Post();
    EXPECT_EQ(name(0), "edited");
    EXPECT_EQ(name(1), "name2");

    rows.SetRecNo(2);
    rows.Insert();
    rows.FieldByName("ID").SetValue(99);
    rows.FieldByName("NAME").SetValue("inserted");
    rows.Post();
    EXPECT_EQ(name(1), "inserted");
    EXPECT_EQ(name(2), "name2") << "the rows after the insert moved down";

    rows.SetRecNo(1);
    rows.Delete();
    EXPECT_EQ(name(0), "inserted");

    rows.CancelUpdates();
    EXPECT_EQ(name(0), "name1");
    EXPECT_EQ(name(1), "name2");

    rows.Close();
    rows.SQL.SetText("select rowid, id, 'again' || id name from t where id <= 5 order by id");
    rows.Open();
    EXPECT_EQ(name(0), "again1");
}

// A column whose value repeats from row to row shares one text; a value that changes, a NULL
// between, the next batch, another date format and an edit must each still show their own.
TEST_P(DataSetModel, RepeatingValuesShowTheirOwnTexts)
{
    exec(*session, "alter session set nls_date_format = 'DD.MM.YYYY'");
    rows.SQL.SetText("select rowid, id, case when id in (2, 3, 5) then 7 when id = 4 then null else id end n, "
                     "case id when 4 then null when 3 then to_date('06.06.2007', 'DD.MM.YYYY') "
                     "else to_date('05.06.2007', 'DD.MM.YYYY') end d from t where id <= 6 order by id");
    rows.SetReadBuffer(2);  // three batches: the repeats run across their ends
    rows.SetCachedUpdates(true);
    rows.SetLockingMode(lmNone);
    TOracleDataSetModel model(&rows);
    const auto texts = [&](int column) {
        QStringList shown;
        for (int row = 0;; ++row) {
            while (row >= model.rowCount() && model.canFetchMore(QModelIndex()))
                model.fetchMore(QModelIndex());
            if (row >= model.rowCount())
                return shown;
            const QVariant text = model.data(model.index(row, column));
            shown.append(text.isValid() ? text.toString() : QStringLiteral("<null>"));
        }
    };
    rows.Open();
    EXPECT_EQ(texts(2), QStringList({"1", "7", "7", "<null>", "7", "6"}));
    EXPECT_EQ(texts(3), QStringList({"05.06.2007", "05.06.2007", "06.06.2007", "<null>", "05.06.2007", "05.06.2007"}));

    rows.Close();  // the date that repeated last is the first one read again
    exec(*session, "alter session set nls_date_format = 'YYYY-MM-DD'");
    rows.Open();
    EXPECT_EQ(texts(3), QStringList({"2007-06-05", "2007-06-05", "2007-06-06", "<null>", "2007-06-05", "2007-06-05"}));

    rows.SetRecNo(2);
    rows.Edit();
    rows.FieldByName("D").SetValue(QDateTime(QDate(2008, 1, 2), QTime(0, 0), Qt::UTC));
    rows.FieldByName("N").SetValue(8);
    rows.Post();
    EXPECT_EQ(texts(2), QStringList({"1", "8", "7", "<null>", "7", "6"}));
    EXPECT_EQ(texts(3), QStringList({"2007-06-05", "2008-01-02", "2007-06-06", "<null>", "2007-06-05", "2007-06-05"}));
}

TEST_P(DataSetModel, ViewReadsWhileAWorkerFetches)
{
    rows.SQL.SetText("select id from t order by id");
    rows.Open();
    TOracleDataSetModel model(&rows);
    auto fetching = std::async(std::launch::async, [&] {
        while (!rows.AllFetched())
            rows.FetchRows(rows.ReadBuffer());
    });
    int checked = 0;
    while (fetching.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready || checked < model.rowCount()) {
        QCoreApplication::processEvents();
        for (; checked < model.rowCount(); ++checked)
            ASSERT_EQ(model.data(model.index(checked, 0)).toString(), QString::number(checked + 1));
    }
    fetching.get();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 1000);
}

TEST_P(DataSetModel, NavigatorFollowsTheDataSetState)
{
    rows.SQL.SetText("select rowid, id, name from t where id <= 2 order by id");
    TOracleNavigator navigator;
    navigator.SetDataSet(&rows);
    EXPECT_FALSE(navigator.IsButtonEnabled(nbNext));
    rows.Open();
    EXPECT_FALSE(navigator.IsButtonEnabled(nbPrior));
    EXPECT_TRUE(navigator.IsButtonEnabled(nbEdit));
    EXPECT_FALSE(navigator.IsButtonEnabled(nbPost));
    navigator.BtnClick(nbNext);
    EXPECT_EQ(rows.RecNo(), 2);
    navigator.BtnClick(nbEdit);
    EXPECT_EQ(rows.State(), dsEdit);
    EXPECT_TRUE(navigator.IsButtonEnabled(nbPost));
    EXPECT_FALSE(navigator.IsButtonEnabled(nbInsert));
    navigator.BtnClick(nbCancel);
    EXPECT_EQ(rows.State(), dsBrowse);
    EXPECT_FALSE(navigator.IsButtonVisible(nbEnterQBE));
}

INSTANTIATE_FOR_EVERY_DRIVER(DataSetModel);

}  // namespace
}  // namespace oracle::test
