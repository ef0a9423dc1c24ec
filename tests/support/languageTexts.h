#pragma once
// The texts a window shows, and the program's texts that exist in both languages, for
// checking that a window speaks one language at a time.
#include "app/mainCaptions.h"
#include "app/windowContext.h"
#include "common/IDialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QWidget>

#include <map>
#include <utility>
#include <vector>

namespace quvo::test {

// A text as the user reads it: without mnemonic marks, markup and surrounding blanks.
inline QString readableText(const QString &text)
{
    QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(u'&');
    plain.replace(u'\x01', u'&');
    return plain.simplified();
}

// Every visible text of the windows collected, each under the place it shows: the window's
// class, the path of object names down to the control, and what of the control it is.
class ShownTexts {
public:
    void collect(const QString &windowClass, QWidget *window)
    {
        add(windowClass, QStringLiteral("title"), window->windowTitle());
        addWidget(windowClass, window, window);
        for (QWidget *control : window->findChildren<QWidget *>()) {
            // A pop-up menu shows when asked for; its entries are read with the actions.
            if (shows(control, window) || qobject_cast<QMenu *>(control))
                addWidget(windowClass + u'/' + path(control, window), control, window);
        }
        for (QAction *entry : window->findChildren<QAction *>()) {
            if (!entry->isVisible() || entry->isSeparator())
                continue;
            const QString where = windowClass + u'/' + path(entry, window);
            add(where, QStringLiteral("text"), entry->text());
            if (entry->toolTip() != readableText(entry->text()))
                add(where, QStringLiteral("hint"), entry->toolTip());
        }
    }

    const std::map<QString, QString> &texts() const { return m_texts; }

private:
    // Shown now or once its page is chosen: pages of a page control count as shown.
    static bool shows(const QWidget *control, const QWidget *window)
    {
        for (const QWidget *at = control; at && at != window; at = at->parentWidget()) {
            const bool page = qobject_cast<const QStackedWidget *>(at->parentWidget()) != nullptr;
            if (at->isHidden() && !page)
                return false;
        }
        return true;
    }

    static QString path(const QObject *object, const QObject *root)
    {
        QStringList names;
        for (const QObject *at = object; at && at != root; at = at->parent()) {
            QString name = at->objectName();
            if (name.isEmpty() || name.startsWith(u"qt_")) {
                const QObject *parent = at->parent();
                int index = 0;
                if (parent) {
                    for (const QObject *sibling : parent->children()) {
                        if (sibling == at)
                            break;
                        index += sibling->metaObject() == at->metaObject() ? 1 : 0;
                    }
                }
                name = QString::fromLatin1(at->metaObject()->className()) + u'#' + QString::number(index);
            }
            names.prepend(name);
        }
        return names.join(u'/');
    }

    void addWidget(const QString &where, QWidget *control, QWidget *window)
    {
        if (control != window && !control->toolTip().isEmpty())
            add(where, QStringLiteral("hint"), control->toolTip());
        if (auto *label = qobject_cast<QLabel *>(control))
            add(where, QStringLiteral("text"), label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            add(where, QStringLiteral("text"), button->text());
        else if (auto *group = qobject_cast<QGroupBox *>(control))
            add(where, QStringLiteral("title"), group->title());
        else if (auto *menu = qobject_cast<QMenu *>(control))
            add(where, QStringLiteral("title"), menu->title());
        else if (auto *edit = qobject_cast<QLineEdit *>(control))
            add(where, QStringLiteral("placeholder"), edit->placeholderText());
        else if (auto *pages = qobject_cast<QTabWidget *>(control)) {
            for (int page = 0; page < pages->count(); ++page)
                add(where, QStringLiteral("tab %1").arg(page), pages->tabText(page));
        } else if (auto *view = qobject_cast<QAbstractItemView *>(control); view && view->model()) {
            // Column titles of grids and trees whose titles show.
            const auto *header = view->findChild<QHeaderView *>();
            if (header && header->orientation() == Qt::Horizontal && !header->isHidden()) {
                for (int column = 0; column < view->model()->columnCount(); ++column)
                    add(where, QStringLiteral("column %1").arg(column),
                        view->model()->headerData(column, Qt::Horizontal).toString());
            }
        }
    }

    void add(const QString &where, const QString &what, const QString &text)
    {
        const QString readable = readableText(text);
        if (!readable.isEmpty())
            m_texts[where + u' ' + what] = readable;
    }

    std::map<QString, QString> m_texts;
};

// The texts the program gives in English and in Slovene: its caption tables, its shared
// language texts, and whatever a window shows differently in the two languages at one place.
class BilingualTexts {
public:
    static BilingualTexts ofProgramTables()
    {
        BilingualTexts both;
        for (const auto table : {mainMenuCaptions(), mainToolHints(), mainToolCaptions()}) {
            for (const MainCaption &caption : table)
                both.add(QString::fromUtf8(caption.english), QString::fromUtf8(caption.slovene));
        }
        const LanguageTexts english = languageTexts(false);
        const LanguageTexts slovene = languageTexts(true);
        const std::pair<QString LanguageTexts::*, const char *> shared[] = {
            {&LanguageTexts::nizMain, "nizMain"},         {&LanguageTexts::nizExit, "nizExit"},
            {&LanguageTexts::nizCommit, "nizCommit"},     {&LanguageTexts::nizRollback, "nizRollback"},
            {&LanguageTexts::nizStart, "nizStart"},       {&LanguageTexts::nizSave, "nizSave"},
            {&LanguageTexts::nizRefresh, "nizRefresh"},   {&LanguageTexts::nizStop, "nizStop"},
            {&LanguageTexts::nizDone, "nizDone"},         {&LanguageTexts::nizError, "nizError"}};
        for (const auto &[text, name] : shared)
            both.add(english.*text, slovene.*text);
        for (int kind = 0; kind < messageButtonKindCount; ++kind) {
            const MessageButtonKind &button = messageButtonKind(TMsgDlgBtn(kind));
            both.add(button.english, button.slovene);
        }
        return both;
    }

    // Each place that shows one text in English and another in Slovene gives a pair.
    void addDifferences(const ShownTexts &english, const ShownTexts &slovene)
    {
        for (const auto &[where, text] : english.texts()) {
            const auto other = slovene.texts().find(where);
            if (other != slovene.texts().end() && other->second != text)
                add(text, other->second);
        }
    }

    int size() const { return int(m_english.size() + m_slovene.size()); }

    // Texts of an English walk that only the Slovene side has.
    std::vector<std::pair<QString, QString>> sloveneAmong(const ShownTexts &shown) const
    {
        return onlyIn(shown, m_slovene, m_english);
    }
    std::vector<std::pair<QString, QString>> englishAmong(const ShownTexts &shown) const
    {
        return onlyIn(shown, m_english, m_slovene);
    }

private:
    void add(const QString &english, const QString &slovene)
    {
        const QString e = readableText(english);
        const QString s = readableText(slovene);
        // Figures, times and names read from the server are no language.
        const auto wordy = [](const QString &text) {
            int letters = 0;
            for (const QChar c : text)
                letters += c.isLetter() ? 1 : 0;
            return letters >= 2;
        };
        if (e == s || !wordy(e) || !wordy(s))
            return;
        m_english.insert(e);
        m_slovene.insert(s);
    }

    static std::vector<std::pair<QString, QString>> onlyIn(const ShownTexts &shown, const QSet<QString> &other,
                                                           const QSet<QString> &own)
    {
        std::vector<std::pair<QString, QString>> found;
        for (const auto &[where, text] : shown.texts()) {
            if (other.contains(text) && !own.contains(text))
                found.emplace_back(where, text);
        }
        return found;
    }

    QSet<QString> m_english;
    QSet<QString> m_slovene;
};

}  // namespace quvo::test
