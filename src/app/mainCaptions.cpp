#include "app/mainCaptions.h"

namespace quvo {

namespace {

const MainCaption kMenuCaptions[] = {
    {"mmConnDisc", "&Connect/Setup", "&Prijava/Odjava"},
    {"mmConnect", "&Connect", "Prijava"},
    {"mmDisconnect", "&Disconnect", "Odjava"},
    {"mmSetup", "Setup", "Nastavitve"},
    {"mmUserComments", "User Comments", "Komentarji"},
    {"mmWorkSheet", "&WorkSheet", "P&oizvedbe"},
    {"mmNormal", "&Normal", "Klasične"},
    {"mmMasterDetail", "Master-Detail", "Oče/otrok"},
    {"mmScript", "&Script", "Skripta"},
    {"mmProject", "&Version", "&Verzije"},
    {"Project1", "Project", "Projekt"},
    {"mmVersionCheck", "Version Check", "Verzije"},
    {"mmInstalations", "Instalations", "Instalacije"},
    {"mmEditPL", "Edit P&L ", "&Urejevalnik"},
    {"mmExecScript", "execute &Script", "&Skripte"},
    {"mmStructures", "Stru&ctures", "S&trukture"},
    {"mmTabStru", "&Tables", "Tabele"},
    {"mmPLSQLStru", "PL/SQL blocks", "PL/SQL bloki"},
    {"mmGrantRevokerights", "Grant/Revoke rigjts", "Pravice"},
    {"mmStatus", "&Errors", "&Napake"},
    {"mmCompare", "&Utilities", "Ra&zno"},
    {"mmActivateLargeRB", "Large RB Online", "Velik RB Online"},
    {"mmTalmoraLOGactivities", "Talmora LOG activities", "Prijava/Odjava"},
    {"mmShowTALMORAlog", "Show TALMORA log", "Prikaži TALMORA log"},
    {"mmShowOraclesfile", "Show Oracle's file", "Prikaži Oracle datoteko"},
    {"mmPipe", "Pipes", "Pipe"},
    {"mmSistemskiParametri", "System Params", "Sistemski parametri"},
    {"mmRestrictedEnable", "Restricted Session ON", "Omejitev prijav na Oracle"},
    {"mmRestrictedDisable", "Restricted Session OFF", "Sprostitev prijav na Oracle"},
    {"mmShowSession", "Show Unrestricted sessions", "Prikaz nedovoljenih prijav"},
    {"mmLongLogin", "Show logins under...", "Predolge prijave"},
    {"mmRefreshTables", "Refresh &Tables", "Osveževanje tabel"},
    {"mmCompare2", "C&ompare", "Primerjava struktur"},
    {"mmChecktables", "C&heck tables", "Preveri tabele"},
    {"mmRepairtables", "&Repair table", "Popravi Tabelo"},
    {"mmConstraints", "Search for disabled constraints", "Iskanje ukinjenih konstraintov"},
    {"mmSearchfordisabledtriggers", "Search for disabled triggers", "Iskanje ukinjenih triggerjev"},
    {"mmSQLUtil", "&SQLUtil", "Razni programi"},
    {"mmTablesreccount", "Tables-reccount", "Tabele-pomožni progami"},
    {"mmSistem", "Oracle-view ", "Oracle-pregled"},
    {"mmGenerateProc", "Generate Replace procedure", "generiraj Replace proceduro"},
    {"mmInstalationsformoreusers", "Instalations for more users", "Več uporabnikov-hosting"},
    {"mmLockAudit", "System Jobs", "Sistemska opravila"},
    {"mmLock", "Lock", "Zaklepanje"},
    {"mmAudit", "Auditing", "Auditing"},
    {"mmKocka", "Cube", "Kocka"},
    {"mmMonitor", "Monitor", "Monitor"},
    {"mmTableLength", "Table's length", "Dolžine tabel"},
    {"mmAnalyzeTable", "Analyze table", "Analyze table"},
    {"mmAbout", "About", "Pomoč"},
    {"mmExit", "E&xit", "&Konec"},
};

const MainCaption kToolHints[] = {
    {"tbConnect", "Connect to Database", "Prijava"},
    {"tbWorkSheet", "Work Sheet", "Poizvedbe"},
    {"tbMasterDetail", "Master/Detail Form", "Poizvedbe-Oče/otrok"},
    {"tbWSPart", "WorkSheet-SCRIPT", "Poizvedbe-skripta"},
    {"tbEditPL", "Edit PL/SQL Script", "Urejevalnik PL/SQL skript"},
    {"tbOpenProject", "Version", "Verzije"},
    {"tbExecScript", "Execute Script", "Izvajanje Skript"},
    {"tbErrors", "Errors", "Pregled napak"},
    {"tbStructures", "Table Structures", "Strukture tabel,podatki,odvisnosti,indeksi"},
    {"tbPLBlocks", "PL/SQL structures", "Strukture PL/SQL blokov"},
    {"tbMin", "Minimize/Maximize Main Form", "Zmanjševanje glavne forme"},
    {"tbOkna", "Select Window", "Prikaz odprtih oken"},
    {"ToolButton4", "", ""},
    {"tbExit", "Exit", "Izhod iz programa"},
};

const MainCaption kToolCaptions[] = {
    {"tbExit", "Exit", "Izhod"},
};

}  // namespace

std::span<const MainCaption> mainMenuCaptions()
{
    return kMenuCaptions;
}

std::span<const MainCaption> mainToolHints()
{
    return kToolHints;
}

std::span<const MainCaption> mainToolCaptions()
{
    return kToolCaptions;
}

QString menuEntryTitle(const char *name, bool slovene)
{
    for (const MainCaption &caption : kMenuCaptions) {
        if (qstrcmp(caption.name, name) == 0)
            return QString::fromUtf8(slovene ? caption.slovene : caption.english).remove(u'&').trimmed();
    }
    return {};
}

}  // namespace quvo
