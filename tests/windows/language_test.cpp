// One language at a time: every window of the program, opened in English and in Slovene,
// shows none of the other language's texts among those the program has in both languages.
#include "support/demoInstance.h"
#include "support/demoMainWindow.h"
#include "support/everyWindow.h"
#include "support/languageTexts.h"
#include "support/screenshot.h"
#include "support/scriptedDialogs.h"
#include "support/tempSettings.h"

#include <QApplication>
#include <QRegularExpression>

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
    {"TfmTableContent", nullptr, "the table-content window is English"},
    {"TfmRef", nullptr, "the reference window is English"},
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
    {"TfmTableStru", "nbPost", "the navigator's hints are its own"},
    {"TfmTableStru", "nbCancel", "the navigator's hints are its own"},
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

class LanguageWalk : public ::testing::Test {
protected:
    // The main window and every window of its menus as they show in `language`.
    ShownTexts walk(const QString &language)
    {
        test::TempSettingsFolder settings;
        EXPECT_TRUE(test::copyDemoInstance(settings.path())) << "the demo installation could not be built";
        DialogScript dialogs;
        dialogs->setLenient(true);
        auto main = test::demoMainWindow();
        registerProgramWindows(*main);
        main->settings().currLanguage = language;
        main->applyLanguage();
        main->show();
        QCoreApplication::processEvents();
        ShownTexts shown;
        shown.collect(QStringLiteral("TfmMain"), main.get());
        test::saveScreenshot(main.get(), language + QStringLiteral("_TfmMain"));
        const auto visit = [&](QWidget &window) {
            const QString windowClass = QString::fromLatin1(window.metaObject()->className()).section(u"::"_qs, -1);
            shown.collect(windowClass, &window);
            test::saveScreenshot(&window, language + u'_' + windowClass);
        };
        m_walk = test::forEveryWindow(*main, [&](const QString &, QWidget &window) { visit(window); });
        // Windows that other windows open.
        for (const QString &windowClass : {u"TfmTableContent"_qs, u"TfmRef"_qs}) {
            std::unique_ptr<QWidget> window(main->windowRegistry().create(windowClass, main->windowContext()));
            EXPECT_NE(window, nullptr) << windowClass.toStdString();
            if (window) {
                window->show();
                QCoreApplication::processEvents();
                visit(*window);
            }
        }
        return shown;
    }

    test::EveryWindowWalk m_walk;
};

// A caption that is only the form's internal name ("fmGenReplProc", or its start, "QuvoMon" of
// "fmQuvoMonitor") tells the user nothing.
void expectNoFormNameAsCaption(const ShownTexts &shown, const char *language)
{
    QStringList formNames;
    for (const ToolWindowEntry &entry : toolWindowEntries())
        formNames << QString::fromLatin1(entry.windowName).mid(2);
    const auto formName = [&](const QString &caption) {
        if (caption.contains(u' ') || caption.size() < 5)
            return false;
        if (caption.startsWith(u"fm"_qs, Qt::CaseInsensitive))
            return true;
        const bool camelCase = caption.contains(QRegularExpression(u"[a-z][A-Z]"_qs));
        for (const QString &name : formNames) {
            const bool shortened = name.size() > caption.size() && name.startsWith(caption);
            if (shortened || (camelCase && name == caption))
                return true;
        }
        return false;
    };
    for (const auto &[where, text] : shown.texts()) {
        if (where.endsWith(u" title"_qs) && !where.contains(u'/')) {
            EXPECT_FALSE(formName(text)) << language << ": " << where.toStdString() << " is \"" << text.toStdString()
                                         << '"';
        }
    }
}

TEST_F(LanguageWalk, EveryWindowShowsOneLanguageAtATime)
{
    const ShownTexts english = walk(QStringLiteral("ENG"));
    ASSERT_GE(m_walk.opened.size(), 40) << m_walk.opened.join(u' ').toStdString();
    const ShownTexts slovene = walk(QStringLiteral("SLO"));
    ASSERT_GE(m_walk.opened.size(), 40) << m_walk.opened.join(u' ').toStdString();
    expectNoFormNameAsCaption(english, "English");
    expectNoFormNameAsCaption(slovene, "Slovene");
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
