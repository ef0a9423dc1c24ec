// One language at a time: every window of the program, opened in English and in Slovene,
// shows none of the other language's texts among those the program has in both languages.
#include "admin/adminWindows.h"
#include "app/Main.h"
#include "app/mainCaptions.h"
#include "oracle/localDbFixture.h"
#include "sqldev/sqlDevWindows.h"
#include "support/demoInstance.h"
#include "support/demoMainWindow.h"
#include "support/languageTexts.h"
#include "support/screenshot.h"
#include "support/scriptedDialogs.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::ShownTexts;

namespace {

// Texts that stay in one language on purpose: whole windows (no control named) or single
// controls ("the window itself" is its caption).
struct OneLanguagePlace {
    const char *window;
    const char *control;
    const char *why;
};

const OneLanguagePlace kOneLanguagePlaces[] = {
    {"TfmKocka", nullptr, "the cube window's texts are fixed, mostly Slovene"},
    {"TfmMoreUsers", nullptr, "the hosted-installations window is Slovene"},
    {"TfmQuvoMonitor", nullptr, "the monitor window's texts are fixed, English and Slovene mixed"},
    {"TfmSistemskiParametri", nullptr, "the system parameters are kept in Slovene"},
    {"TfmRefresh", nullptr, "the table refresher is English (its menu entry is hidden in Slovene)"},
    {"TfmSQLUtl", nullptr, "the index clean-up is English"},
    {"TfmShowLog", "TfmShowLog", "the login log's form is Slovene; its grid titles follow the language"},
    {"TfmShowLog", "btClose", "the login log's form is Slovene"},
    {"TfmShowLog", "btShow", "the login log's form is Slovene"},
    {"TfmPipes", "rbPipe", "the sort choice has one caption"},
    {"TFmSetup", "laPLFont", "\"Font:\" in both languages"},
    {"TFmSetup", "Button2", "the special page's Exit has one caption"},
    {"TfmAudit", "laStartDate", "the audit window keeps its start label"},
    {"TfmAuditOra19", "laStartDate", "the audit window keeps its start label"},
    {"TfmDisTrigg", "cbAll", "the check box has one caption"},
    {"TfmLock", "cbSemaphor", "the history statistics' check box has one caption"},
    {"TfmLock", "laLUser", "the history filter's user label has one caption"},
    {"TfmLockOra19", "cbSemaphor", "the history statistics' check box has one caption"},
    {"TfmLockOra19", "laLUser", "the history filter's user label has one caption"},
    {"TfmScript", "Delete1", "the script list's pop-up item has one caption"},
    {"TfmTableStru", "btStru", "the search button's hint has one language"},
    {"TfmTableStru", "nbInsert", "the navigator's hints are its own"},
    {"TfmTableStru", "nbDelete", "the navigator's hints are its own"},
    {"TfmTableStru", "nbEdit", "the navigator's hints are its own"},
    {"TfmTableStru", "nbRefresh", "the navigator's hints are its own"},
    {"TfmValiStru", "btRefresh", "the refresh button's hint has one language"},
    {"TfmplSQLStru", "spButton", "the browser's hints (shown as captions) have one language"},
};

// Whether the text shown at `where` ("<window>/<path>/<control> <what>") stays in one language.
bool oneLanguagePlace(const QString &where)
{
    const QString path = where.section(u' ', 0, 0);
    const QString window = path.section(u'/', 0, 0);
    const QString control = path.section(u'/', -1);
    for (const OneLanguagePlace &place : kOneLanguagePlaces) {
        if (window == QLatin1String(place.window)
            && (!place.control || control == QLatin1String(place.control)))
            return true;
    }
    return false;
}

class LanguageWalk : public oracle::test::LocalDbTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::copyDemoInstance(m_settings.path())) << "the demo installation could not be built";
    }

    // Every window the menus open, and the main window, as they show in `language`.
    ShownTexts walk(const QString &language)
    {
        DialogScript dialogs;
        dialogs->setLenient(true);
        auto main = test::demoMainWindow();
        main->settings().currCommentsFile = m_settings.path() + u'/';
        registerSqlDevWindows(*main);
        registerAdminWindows(*main);
        main->settings().currLanguage = language;
        main->applyLanguage();
        main->show();
        ShownTexts shown;
        shown.collect(QStringLiteral("TfmMain"), main.get());
        test::saveScreenshot(main.get(), language + QStringLiteral("_TfmMain"));
        for (const ToolWindowEntry &entry : toolWindowEntries()) {
            const QString windowClass = QString::fromLatin1(entry.windowClass);
            QPointer<QWidget> window = main->windowRegistry().create(windowClass, main->windowContext());
            if (!window)
                continue;
            window->show();
            QCoreApplication::processEvents();
            if (window) {
                shown.collect(windowClass, window);
                test::saveScreenshot(window, language + u'_' + windowClass);
            }
            delete window.data();
        }
        return shown;
    }
};

TEST_F(LanguageWalk, EveryWindowShowsOneLanguageAtATime)
{
    const ShownTexts english = walk(QStringLiteral("ENG"));
    const ShownTexts slovene = walk(QStringLiteral("SLO"));
    test::BilingualTexts both = test::BilingualTexts::ofProgramTables();
    both.addDifferences(english, slovene);
    ASSERT_GT(both.size(), 300) << "the walk found too few windows to judge";

    for (const auto &[where, text] : both.sloveneAmong(english)) {
        if (!oneLanguagePlace(where))
            ADD_FAILURE() << "in English, " << where.toStdString() << " shows \"" << text.toStdString() << '"';
    }
    for (const auto &[where, text] : both.englishAmong(slovene)) {
        if (!oneLanguagePlace(where))
            ADD_FAILURE() << "in Slovene, " << where.toStdString() << " shows \"" << text.toStdString() << '"';
    }
}

}  // namespace
