// Windows as the user first sees them, on a demo installation: panels in the place they keep
// after the first refresh, at the window's own size and larger, in both languages. With
// QUVO_SCREENSHOT_DIR set, every window is saved before and after its first refresh.
#include "admin/cmpstru.h"
#include "admin/demoWindow_fixture.h"
#include "admin/disTrigg.h"
#include "admin/dolTabel.h"
#include "admin/kocka.h"
#include "admin/longLogins.h"
#include "admin/moreUsers.h"
#include "admin/showLog.h"
#include "admin/tabStru.h"
#include "admin/valiStru.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleQuery.h"
#include "sqldev/errors.h"
#include "sqldev/tableUtil.h"
#include "support/eventually.h"
#include "support/gridCells.h"

#include <QAbstractButton>
#include <QDate>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>

#include <functional>

using namespace quvo;

namespace {

struct WindowCase {
    const char *name;
    std::function<QWidget *(TfmMain &)> make;
    QSize ownSize;
    const char *panelControl;  // a control of the panel that must not move
    std::function<void(QWidget &)> refresh;
};

void click(QWidget &window, const char *name)
{
    auto *button = window.findChild<QAbstractButton *>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

void type(QWidget &window, const char *name, const QString &text)
{
    auto *edit = window.findChild<QLineEdit *>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
}

const std::vector<WindowCase> &windowCases()
{
    static const std::vector<WindowCase> cases = {
        {"valiStru", [](TfmMain &main) { return new TfmValiStru(main.windowContext()); }, {720, 480}, "btRefresh",
         [](QWidget &window) {
             type(window, "edUser", QStringLiteral("ZELK"));
             click(window, "btRefresh");
         }},
        {"longLogins", [](TfmMain &main) { return new TfmLongLogins(main.windowContext()); }, {760, 460},
         "btRefresh",
         [](QWidget &window) {
             type(window, "edDatum", QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
             click(window, "btRefresh");
         }},
        {"showLog", [](TfmMain &main) { return new TfmShowLog(main.windowContext()); }, {1100, 560}, "btShow",
         [](QWidget &window) { click(window, "btShow"); }},
        {"moreUsers",
         [](TfmMain &main) {
             auto *made = new TfmMoreUsers(main.windowContext(), MoreUsersHooks{});
             auto *pages = made->findChild<QTabWidget *>(QStringLiteral("pcMU"));
             pages->setCurrentWidget(made->findChild<QWidget *>(QStringLiteral("tsIzvedeneSkripte")));
             return made;
         },
         {1000, 640}, "btOsvezi", [](QWidget &window) { click(window, "btOsvezi"); }},
        {"cmpstru",
         [](TfmMain &main) { return new TfmCmpStru(main.windowContext(), [] { return QStringList(); }); },
         {760, 560}, "spCompare", [](QWidget &window) { click(window, "spCompare"); }},
    };
    return cases;
}

class WindowLayout : public test::DemoWindowTest {
protected:
    QWidget &showAt(const WindowCase &c, const QSize &size, bool slovene)
    {
        main->settings().currLanguage = slovene ? QStringLiteral("SLO") : QString();
        delete window.data();
        window = c.make(*main);
        window->resize(size);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }

    QRect placeOf(const char *name)
    {
        auto *control = window->findChild<QWidget *>(QString::fromLatin1(name));
        if (!control) {
            ADD_FAILURE() << name;
            return {};
        }
        return QRect(control->mapTo(window, QPoint()), control->size());
    }

    void shoot(const WindowCase &c, const QSize &size, bool slovene, const char *moment)
    {
        screenshot(QStringLiteral("%1_%2_%3x%4_%5")
                       .arg(QString::fromLatin1(c.name), slovene ? QStringLiteral("sl") : QStringLiteral("en"))
                       .arg(size.width())
                       .arg(size.height())
                       .arg(QString::fromLatin1(moment)));
    }

    // Shows the window at its own size and larger, in both languages: its layout holds, and the
    // panel stays where it stood once the data came; `withData` looks at the window then.
    void checkLooks(const WindowCase &c, const std::function<void(QWidget &)> &withData = {})
    {
        for (const QSize &size : {c.ownSize, QSize(1280, 1000)}) {
            for (bool slovene : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << ' ' << size.width() << 'x' << size.height()
                                                << (slovene ? " SLO" : ""));
                QWidget &shown = showAt(c, size, slovene);
                EXPECT_EQ(shown.size(), size) << "the layout needs more than the window";
                const QRect before = placeOf(c.panelControl);
                shoot(c, size, slovene, "before");
                c.refresh(shown);
                QCoreApplication::processEvents();
                if (withData)
                    withData(shown);
                shoot(c, size, slovene, "after");
                EXPECT_EQ(placeOf(c.panelControl), before);
            }
        }
    }
};

TEST_F(WindowLayout, PanelsStandWhereTheFirstRefreshLeavesThem)
{
    ASSERT_TRUE(main->changeDateFormat(QStringLiteral("DD.MM.YYYY")));
    for (const WindowCase &c : windowCases())
        checkLooks(c);
}

// The windows whose grids and panels are shown with data, each with what brings its data.
const std::vector<WindowCase> &dataCases()
{
    static const std::vector<WindowCase> cases = {
        {"tabStru", [](TfmMain &main) { return new TfmTableStru(main.windowContext()); }, {1000, 640}, "btRefresh",
         [](QWidget &window) {
             type(window, "edTabela", QStringLiteral("ORD"));
             click(window, "btStru");
         }},
        {"disTrigg", [](TfmMain &main) { return new TfmDisTrigg(main.windowContext()); }, {760, 520}, "btRefresh",
         [](QWidget &window) {
             window.findChild<QAbstractButton *>(QStringLiteral("rbEnabled"))->click();
             click(window, "btRefresh");
         }},
        {"kocka", [](TfmMain &main) { return new TfmKocka(main.windowContext()); }, {980, 640}, "btKonec",
         [](QWidget &window) { click(window, "btRefreshZgod"); }},
        {"dolTabel", [](TfmMain &main) { return new TFmDolTabel(main.windowContext()); }, {980, 600}, "btOsvezi",
         [](QWidget &window) {
             type(window, "edTabele", QStringLiteral("*"));
             click(window, "btOsvezi");
         }},
        {"tableUtil", [](TfmMain &main) { return new TfmtableUtil(main.windowContext()); }, {560, 420}, "btRefresh",
         [](QWidget &window) {
             type(window, "edOwner", QStringLiteral("ZELK"));
             click(window, "btRefresh");
         }},
        {"errors", [](TfmMain &main) { return new TfmErrors(main.windowContext()); }, {760, 460}, "btRefresh",
         [](QWidget &window) {
             type(window, "edOwner", QStringLiteral("ZELK"));
             click(window, "btRefresh");
         }},
    };
    return cases;
}

TEST_F(WindowLayout, GridsShowTheirTextsWholeWhileTheyHaveRoom)
{
    ASSERT_TRUE(main->changeDateFormat(QStringLiteral("DD.MM.YYYY")));
    exec(*main->osOracle, u"create table zelk.inv_base (a number)"_qs);
    exec(*main->osOracle, u"create or replace function zelk.count_inv_base_rows_for_the_report return number is "
                          "n number; begin select count(a) into n from zelk.inv_base; return n; end;"_qs);
    exec(*main->osOracle, u"drop table zelk.inv_base"_qs);
    for (const WindowCase &c : dataCases()) {
        checkLooks(c, [](QWidget &shown) {
            for (QTableView *grid : shown.findChildren<QTableView *>()) {
                if (grid->isVisible() && grid->model() && grid->model()->columnCount() > 0) {
                    EXPECT_TRUE(suite::eventually([&] { return bool(test::nothingCutWhileThereIsRoom(*grid, 20)); }))
                        << grid->objectName().toStdString() << ": "
                        << test::nothingCutWhileThereIsRoom(*grid, 20).message();
                }
            }
        });
    }
}

// The x of the end of each line of a memo that holds a tab.
QList<int> endsOfTabbedLines(QPlainTextEdit &memo)
{
    QList<int> ends;
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
        if (!block.text().contains(u'\t'))
            continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock);
        ends << memo.cursorRect(cursor).left();
    }
    return ends;
}

TEST_F(WindowLayout, RecordCountsStandInOneColumn)
{
    exec(*main->osOracle, u"create table zelk.a_table_with_a_far_longer_name_than_most (a number)"_qs);
    exec(*main->osOracle, u"create table zelk.ab (a number)"_qs);
    exec(*main->osOracle, u"insert into zelk.ab select level from dual connect by level <= 12345"_qs);
    for (bool slovene : {false, true}) {
        SCOPED_TRACE(slovene ? "SLO" : "");
        QWidget &shown = showAt(dataCases().at(4), {560, 420}, slovene);
        dataCases().at(4).refresh(shown);
        auto *memo = shown.findChild<QPlainTextEdit *>(QStringLiteral("meReccounts"));
        const QList<int> ends = endsOfTabbedLines(*memo);
        ASSERT_GE(ends.size(), 3);
        for (int end : ends)
            EXPECT_EQ(end, ends.first()) << "each count ends where the others end";
        screenshot(slovene ? u"tableUtil_counts_sl"_qs : u"tableUtil_counts_en"_qs);
    }
}

TEST_F(WindowLayout, TheCubeJobPanelIsSilver)
{
    QWidget &shown = showAt(dataCases().at(2), {980, 640}, false);
    for (const char *name : {"dbeJob", "dbeWhat", "dbeNapak"}) {
        QWidget *edit = shown.findChild<QWidget *>(QString::fromLatin1(name));
        const QImage picture = edit->grab().toImage();
        EXPECT_EQ(QColor(picture.pixel(picture.width() - 5, picture.height() / 2)), QColor(192, 192, 192)) << name;
    }
}

}  // namespace
