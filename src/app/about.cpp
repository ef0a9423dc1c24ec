#include "app/about.h"

#include "ui_about.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QStyle>
#include <QPainter>
#include <QScreen>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace quvo {

namespace {

constexpr quint16 languageUsEnglish = 0x0409;
constexpr quint16 codePageWindowsLatin1 = 0x04E4;

QString programFileVersion()
{
    return QStringLiteral("%1.%2.%3.0")
        .arg(QUVO_VERSION_MAJOR)
        .arg(QUVO_VERSION_MINOR)
        .arg(QUVO_VERSION_PATCH);
}

// The maker's logo, drawn so that the program carries no picture file.
QPixmap makerLogo(const QSize &size)
{
    QPixmap logo(size);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 128));
    painter.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 5, 5);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(size.height() - 12);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("VEK"));
    return logo;
}

int indentLevel(const QString &line)
{
    int level = 0;
    while (level < line.size() && line.at(level) == QLatin1Char('\t'))
        ++level;
    return level;
}

// The width a line takes in its tree, with the indentation of its level.
int widestLine(QTreeWidget &tree)
{
    int widest = 0;
    for (QTreeWidgetItemIterator item(&tree); *item; ++item) {
        int level = 1;
        for (const QTreeWidgetItem *parent = (*item)->parent(); parent; parent = parent->parent())
            ++level;
        widest = std::max(widest, tree.fontMetrics().horizontalAdvance((*item)->text(0))
                                      + level * tree.indentation());
    }
    return widest;
}

}  // namespace

VersionResource programVersionResource()
{
    const QString company = QStringLiteral("VEK Talmora");
    return VersionResource::withStrings(
        languageUsEnglish, codePageWindowsLatin1,
        {
            {QStringLiteral("CompanyName"), company},
            {QStringLiteral("FileDescription"),
             QStringLiteral("Maintenance of the Oracle databases of customer installations")},
            {QStringLiteral("FileVersion"), programFileVersion()},
            {QStringLiteral("InternalName"), QStringLiteral("quvo_sql")},
            {QStringLiteral("LegalCopyright"), QStringLiteral("Copyright (C) ") + company},
            {QStringLiteral("LegalTrademarks"), QString()},
            {QStringLiteral("OriginalFilename"), QStringLiteral("quvo_sql")},
            {QStringLiteral("ProductName"), QStringLiteral("QUVO_SQL")},
            {QStringLiteral("ProductVersion"), QStringLiteral(QUVO_VERSION)},
            {QStringLiteral("Comments"), QString()},
        });
}

void registerProgramVersion()
{
    registerVersionResource(QCoreApplication::applicationFilePath(), programVersionResource());
}

// The program's version is known from the moment the application object exists.
static void registerProgramVersionAtStart()
{
    registerProgramVersion();
}
Q_COREAPP_STARTUP_FUNCTION(registerProgramVersionAtStart)

QStringList aboutVersionLines()
{
    return {
        QStringLiteral("ver 7.0x"),
        QStringLiteral("\t7.05  Script runner: conditions #IF / #IFNOT and variables #DECLARE"),
        QStringLiteral("\t7.03  Restricted session on and off from the batch"),
        QStringLiteral("\t7.01  Work sheet output saved as Unicode text"),
        QStringLiteral("\t7.00  Hosted installations: one run over every instance"),
        QStringLiteral("ver 6.0x"),
        QStringLiteral("\t6.04  Table validation and repair windows"),
        QStringLiteral("\t6.02  Server jobs and scheduler control"),
        QStringLiteral("\t6.00  Master-detail queries saved in files"),
        QStringLiteral("ver 5.0x"),
        QStringLiteral("\t5.03  Comparison of table structures"),
        QStringLiteral("\t5.01  Large rollback segment on and off"),
        QStringLiteral("\t5.00  Projects and templates of PL/SQL blocks"),
        QStringLiteral("ver 4.0x"),
        QStringLiteral("\t4.02  Version check of objects against a version file"),
        QStringLiteral("\t4.00  Batch actions from the command line"),
        QStringLiteral("ver 3.0x"),
        QStringLiteral("\t3.01  Invalid objects compiled in two passes"),
        QStringLiteral("\t3.00  PL/SQL editor with compile errors"),
        QStringLiteral("ver 2.3x"),
        QStringLiteral("\t2.31  Execution history of scripts on the server"),
        QStringLiteral("\t2.30  First release: SQL work sheet and script runner"),
    };
}

QStringList aboutHintLines()
{
    return {
        QStringLiteral("Tables"),
        QStringLiteral("\tQuvo_util.QUVO_HIST   (history)"),
        QStringLiteral("\tQuvo_util.QUVO_PL  (project table)"),
        QStringLiteral("\tquvo_util.QUVO_PL_TPL  (templates)"),
        QStringLiteral("\tquvo_util.QUVO_EXS   (execute scripts)"),
        QStringLiteral("\tQuvo_util.PLAN_TABLE  (for EXPLAIN)"),
        QStringLiteral("\tQuvo_util.QUVO_INST  (instalation manager)"),
        QStringLiteral("\tQuvo_util.TALMORASYS  (system parameters)"),
        QStringLiteral("\t\toracleVersion  "),
        QStringLiteral("Procedures/Functions"),
        QStringLiteral("\tQuvo_util.GetMemoFiltExs"),
        QStringLiteral("Rights"),
        QStringLiteral("\tAcces to QUVO_UTIL tables, procedures,functions"),
        QStringLiteral("Instalation"),
        QStringLiteral("\tInstalation file QUVO_PL.SQL"),
        QStringLiteral("Files"),
        QStringLiteral("\tMonitor.ini (default parameters)"),
        QStringLiteral("\tMacro definitions (path and name is defined in MONITOR.INI)"),
    };
}

QStringList aboutStartLines()
{
    return {
        QStringLiteral("Calling Syntax"),
        QStringLiteral("\tQUVO_SQL ActionType Parameter1 Parameter2 Paramater3"),
        QStringLiteral("\tQUVO_SQL @FileName User Password Server"),
        QStringLiteral("\tVERSION.TXT on curr.dir. (instances)"),
        QStringLiteral("\tCONNECT  User  Password  Server  (line 3 and later)"),
        QStringLiteral("Version Controler "),
        QStringLiteral("\tVERSION  VersionFile(with directory, without extension)  Owner  "
                       "Objects(def.ALL)"),
        QStringLiteral("\tVersionFile.VER becomes VersionFile.COP when the version is OK"),
        QStringLiteral("Refreshing Tables"),
        QStringLiteral("\tREFRESH  efreshFile"),
        QStringLiteral("\tThe file is loaded and run in the refresh window"),
        QStringLiteral("Execute Script"),
        QStringLiteral("\tSCRIPT ScriptName(without extension)  Directorij"),
        QStringLiteral("\t#PL/SQL#fileName  - PL/SQL block read from the file"),
        QStringLiteral("\t#ENABLE#owner.table  - enable foreign keys referencing the table"),
        QStringLiteral("\t#DISABLE#owner.table  - disable foreign keys referencing the table"),
        QStringLiteral("\t#IF n  - the next n statements only when the condition holds"),
        QStringLiteral("\t#IFNOT n  - the next n statements only when it does not"),
        QStringLiteral("\t#ENDIF  - ends the condition's query"),
        QStringLiteral("\tREZULTAT  - alias of the condition's count (0 is false)"),
        QStringLiteral("\t#DECLARE VAR_NAME \"value\"  - used as :VAR_NAME:"),
        QStringLiteral("Checking for Invalid Objects and Compile Them (two time pass)"),
        QStringLiteral("\tERRORS"),
        QStringLiteral("\tOwner empty or AUDIT: the logon user"),
        QStringLiteral("Show Talmora LOG"),
        QStringLiteral("\tSHOWLOG  Type  nrOfLastRecords"),
        QStringLiteral("\tType is the kind of log records shown"),
        QStringLiteral("Large RolbackSegnent ON/OFF"),
        QStringLiteral("\tLARGERB ON (OFF)  LRBname"),
        QStringLiteral("\tLRBname default: CURR_LARGERB in MONITOR.INI"),
        QStringLiteral("Restricted Session Enable/Disable"),
        QStringLiteral("\tRESTRICTEDLOGIN ENABLE(DISABLE) STOP"),
        QStringLiteral("\tSTOP asks while non restricted sessions exist"),
        QStringLiteral("Grant rights"),
        QStringLiteral("\tGRANT  Owner  Grantee"),
        QStringLiteral("\tRights on the objects of Owner are granted to Grantee"),
        QStringLiteral("Check Previous Version"),
        QStringLiteral("\tLASTVERSIONCHECK  versions, delimited with \",\""),
        QStringLiteral("\tA missing version ends the run on this server"),
        QStringLiteral("Import table(s)"),
        QStringLiteral("\tIMPORT  \"commands\""),
        QStringLiteral("\tThe loader is CURR_LOADER in MONITOR.INI"),
        QStringLiteral("Compare table structures"),
        QStringLiteral("\tCOMPARE  source_file   current_file    difference_file"),
        QStringLiteral("Checking for sistem parameters"),
        QStringLiteral("\tSISTEM  sistem_file   backup_file"),
        QStringLiteral("Executing queries"),
        QStringLiteral("\tIZVEDISQL dataFile resultFile"),
        QStringLiteral("\tStatements are delimited by lines beginning with /"),
        QStringLiteral("Checking tables"),
        QStringLiteral("\tCHECK_TABLES USER FILTER CASCADE"),
        QStringLiteral("\tNULL keeps the default USER or FILTER"),
        QStringLiteral("Define owner of the objects"),
        QStringLiteral("\tOWNER owner"),
    };
}

void fillTree(QTreeWidget *tree, const QStringList &lines)
{
    tree->clear();
    QList<QTreeWidgetItem *> parents;  // the last item of each level
    for (const QString &line : lines) {
        const int indent = indentLevel(line);
        const int level = std::min(indent, int(parents.size()));
        parents.resize(level);
        auto *item = level == 0 ? new QTreeWidgetItem(tree)
                                : new QTreeWidgetItem(parents.last());
        item->setText(0, line.mid(indent));
        parents.append(item);
    }
}

TfmAbout::TfmAbout(QWidget *parent, bool slovene)
    : QDialog(parent), ui(std::make_unique<Ui::fmAbout>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    QFont makerFont = ui->Label4->font();
    makerFont.setPixelSize(16);
    ui->Label4->setFont(makerFont);
    QPalette makerPalette = ui->Label4->palette();
    makerPalette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    ui->Label4->setPalette(makerPalette);
    ui->Image1->setPixmap(makerLogo(ui->Image1->minimumSize()));
    fillTree(ui->TreeView1, aboutVersionLines());
    fillTree(ui->twDesc, aboutHintLines());
    fillTree(ui->twStart, aboutStartLines());
    ui->TreeView1->topLevelItem(0)->setExpanded(true);  // the newest version
    ui->twDesc->expandAll();
    ui->twStart->expandAll();  // without root decoration its nodes could not be opened
    if (slovene)
        setSloveneTexts();
    fitWidthToLongestLine();
    connect(ui->btExit, &QPushButton::clicked, this, &TfmAbout::btExitClick);
}

// The product's texts in the tabs stay as written; the box's own captions follow the
// language.
void TfmAbout::setSloveneTexts()
{
    setWindowTitle(QStringLiteral("O programu DE-ZUZ Irived"));
    ui->PageControl1->setTabText(0, QStringLiteral("Verzija"));
    ui->PageControl1->setTabText(1, QStringLiteral("Namestitev"));
    ui->PageControl1->setTabText(2, QStringLiteral("Zagonski parametri"));
    ui->btExit->setText(QStringLiteral("&Izhod"));
}

// Every line is shown whole: the box widens to the longest one as far as the screen
// allows, and scrolls beyond that.
void TfmAbout::fitWidthToLongestLine()
{
    int widest = 0;
    for (QTreeWidget *tree : {ui->TreeView1, ui->twDesc, ui->twStart}) {
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        widest = std::max(widest, widestLine(*tree));
    }
    // The tree's frame and scroll bar, the tab's frame and the box's margins.
    const int around = 2 * (layout()->contentsMargins().left() + 12)
                       + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    int wanted = widest + around;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        wanted = std::min(wanted, screen->availableGeometry().width() * 9 / 10);
    if (wanted > width())
        resize(wanted, height());
}

TfmAbout::~TfmAbout() = default;

void TfmAbout::btExitClick()
{
    close();
}

void TfmAbout::showEvent(QShowEvent *event)
{
    // Centred once its layout has given it its final size.
    if (!m_centred) {
        centreOnScreen();
        m_centred = true;
    }
    QDialog::showEvent(event);
}

void TfmAbout::centreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

}  // namespace quvo
