#include "app/windowContext.h"

namespace quvo {

namespace {

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

LanguageTexts englishTexts()
{
    LanguageTexts t;
    t.nizMain = QStringLiteral("PL/SQL Editor");
    t.nizError = QStringLiteral("ERROR");
    t.nizErrorRB = QStringLiteral("ERROR ON PUTING");
    t.nizDone = QStringLiteral("Done.");
    t.nizStop = QStringLiteral("STOP");
    t.nizCommit = QStringLiteral("COMMIT");
    t.nizRollback = QStringLiteral("ROLLBACK");
    t.nizExit = QStringLiteral("E&xit");
    t.nizStart = QStringLiteral("Start");
    t.nizSave = QStringLiteral("&Save");
    t.nizRefresh = QStringLiteral("&Refresh");
    t.nizMissingRights =
        QStringLiteral("CHECK  SELECT ANY DICTIONARY(FROM 10G)  or  SELECT ANY TABLE(TILL 10G)  rights !");
    t.napakaRestricted = QStringLiteral("ERROR ON RESTRICTED SESSION");
    t.nizRestricted = QStringLiteral("There are non restricted sessions!  Terminate script execution?");
    return t;
}

LanguageTexts sloveneTexts()
{
    LanguageTexts t;
    t.slovene = true;
    t.nizMain = utf8("PL/SQL urejevalnik");
    t.nizError = utf8("NAPAKA");
    t.nizErrorRB = utf8("NAPAKA PRI POSTAVLJANJU");
    t.nizDone = utf8("Narejeno.");
    t.nizStop = utf8("STOP");
    t.nizCommit = utf8("POTRDI");
    t.nizRollback = utf8("NAZAJ");
    t.nizExit = utf8("&Izhod");
    t.nizStart = utf8("Začni");
    t.nizSave = utf8("&Shrani");
    t.nizRefresh = utf8("&Osveži");
    t.nizMissingRights = utf8("Preveri  SELECT ANY DICTIONARY(OD 10G)  ali  SELECT ANY TABLE(DO 10G)  pravico !");
    t.napakaRestricted = utf8("NAPAKA PRI DOVOLJENJU ZA PRIJAVO!");
    t.nizRestricted = utf8("Obstajajo nezaželjene prijave! Prekinitev izvajanja skripte?");
    return t;
}

}  // namespace

LanguageTexts languageTexts(bool slovene)
{
    return slovene ? sloveneTexts() : englishTexts();
}

}  // namespace quvo
