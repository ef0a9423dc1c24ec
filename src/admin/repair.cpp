#include "admin/repair.h"
#include "ui_repair.h"

#include "common/dbAction.h"
#include "common/dialogService.h"
#include "common/upperCaseEdit.h"
#include "common/windowButtons.h"

#include <QCoreApplication>
#include <QStyle>

namespace quvo {

TfmRepairTable::TfmRepairTable(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmRepairTable>()), m_context(context)
{
    ui->setupUi(this);
    WindowButtons::of(this).setDefault(ui->btOsvezi);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->btOsvezi->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    for (QLineEdit *edit : {ui->edUser, ui->edTabela, ui->edNewTable, ui->edUseIndex, ui->edIndexFields})
        makeUpperCase(edit);
    connect(ui->btOsvezi, &QPushButton::clicked, this, &TfmRepairTable::btOsveziClick);
    connect(ui->btFindError, &QPushButton::clicked, this, &TfmRepairTable::btFindErrorClick);
    connect(ui->btCreateNew, &QPushButton::clicked, this, &TfmRepairTable::btCreateNewClick);
    connect(ui->btAddRec, &QPushButton::clicked, this, &TfmRepairTable::btAddRecClick);
    connect(ui->btFIndErrorRepair, &QPushButton::clicked, this, &TfmRepairTable::btFIndErrorRepairClick);
    connect(ui->btFix, &QPushButton::clicked, this, &TfmRepairTable::btFixClick);
    connect(ui->btKonec, &QPushButton::clicked, this, &QWidget::close);
    FormCreate();
}

TfmRepairTable::~TfmRepairTable() = default;

// The repair package's work tables exist for SYS only; for anyone else its Find Error stays
// disabled.
void TfmRepairTable::FormCreate()
{
    applyLanguage();
    ui->edUser->setText(m_context.settings.currOwner.toUpper());
    for (int tab = 0; tab < ui->pcRepair->count(); ++tab)
        ui->pcRepair->setTabVisible(tab, false);
    if (m_context.logon.user.toUpper() == QLatin1String("SYS")) {
        try {
            admin::createRepairTables(m_context.session);
        } catch (const std::exception &) {
            // They may exist already; Find Error says what is wrong if they cannot be used.
        }
    } else {
        ui->btFIndErrorRepair->setEnabled(false);
    }
    ui->pcRepair->setCurrentWidget(ui->tabDBMS);
}

void TfmRepairTable::applyLanguage()
{
    const bool slo = m_context.texts.slovene;
    m_texts = slo ? Texts{QStringLiteral("Tabela ne obstaja"),
                          QString::fromUtf8("Štetje zapisov"),
                          QStringLiteral("Brisanje zapisov"),
                          QStringLiteral("Pomanjkljivi podatki"),
                          QStringLiteral("Kopiranje ostalih zapisov"),
                          QString::fromUtf8("Kopiranje zapisov končano"),
                          QStringLiteral("Tabela je kreirana"),
                          QStringLiteral("Nekateri indexi na tabeli so pokvarjeni !"),
                          QString::fromUtf8("Vsi zapisi tabele se berejo."),
                          QStringLiteral("\"%1\" ni veljavno ime."),
                          QStringLiteral("\"%1\" ni pozitivno celo število.")}
                  : Texts{QStringLiteral("Table does not exists"),
                          QStringLiteral("Counting"),
                          QStringLiteral("Deleting records"),
                          QStringLiteral("No parameters"),
                          QStringLiteral("Copying records"),
                          QStringLiteral("End of copying records"),
                          QStringLiteral("End of creating table"),
                          QStringLiteral("Some of indexes are broken !"),
                          QStringLiteral("Every record of the table reads."),
                          QStringLiteral("\"%1\" is not a valid name."),
                          QStringLiteral("\"%1\" is not a positive whole number.")};
    if (!slo)
        return;
    setWindowTitle(QStringLiteral("Popravi tabelo"));
    ui->laOwner->setText(QStringLiteral("Lastnik:"));
    ui->laTabela->setText(QStringLiteral("Tabela:"));
    ui->laTrenutnaNaslov->setText(ui->laTabela->text());
    ui->laZapisiNaslov->setText(QStringLiteral("Zapisi:"));
    ui->laNapakaNaslov->setText(QStringLiteral("Napaka:"));
    ui->btKonec->setText(QStringLiteral("Konec"));
    ui->btFindError->setText(QString::fromUtf8("Išči napake"));
    ui->btFIndErrorRepair->setText(QString::fromUtf8("Išči napake"));
    ui->pcRepair->setTabText(ui->pcRepair->indexOf(ui->tabRocno), QString::fromUtf8("Ročna metoda"));
    ui->pcRepair->setTabText(ui->pcRepair->indexOf(ui->tabDBMS), QStringLiteral("DBMS_REPAIR metoda"));
    ui->laNovaTabela->setText(QStringLiteral("Nova tabela:"));
    ui->btCreateNew->setText(QStringLiteral("Kreiranje nove tabele"));
    ui->laUseIndex->setText(QStringLiteral("Uporabi index:"));
    ui->btAddRec->setText(QStringLiteral("Dodaj zapise"));
    ui->laRepaired->setText(QStringLiteral("Popravljenih zapisov:"));
}

void TfmRepairTable::showStatus(const QString &text)
{
    ui->laStatus->setText(text);
    QCoreApplication::processEvents();
}

bool TfmRepairTable::namesAccepted(const QStringList &names)
{
    const QString refused = admin::firstUnplainName(names);
    if (refused.isNull())
        return true;
    showError(m_texts.nizNotName.arg(refused), {}, this);
    return false;
}

void TfmRepairTable::showTable()
{
    ui->laTrenutna->setText(p_trenTabela);
    ui->laPK->setText(m_seen.pkIndex);
    ui->laPKKljuc->setText(m_seen.pkColumns.join(QLatin1Char(' ')));
}

// Retry: whether the table reads, its primary-key index and its count.
void TfmRepairTable::btOsveziClick()
{
    ui->btCreateNew->setEnabled(false);
    ui->edUseIndex->clear();
    ui->edIndexFields->clear();
    const QString owner = ui->edUser->text().trimmed();
    const QString table = ui->edTabela->text().trimmed();
    if (!namesAccepted({owner, table}))
        return;
    runDbAction(m_context.session, [&] {
        showStatus(m_texts.nizCount);
        m_seen = admin::inspectTable(m_context.session, owner, table);
        if (!m_seen.exists) {
            p_trenTabela.clear();
            m_owner.clear();
            m_table.clear();
            showStatus({});
            showInformation(m_texts.nizNotExists, {}, this);
        } else {
            p_trenTabela = owner + QLatin1Char('.') + table;
            m_owner = owner;
            m_table = table;
            ui->pcRepair->setTabVisible(ui->pcRepair->indexOf(ui->tabDBMS), true);
            ui->pcRepair->setTabVisible(ui->pcRepair->indexOf(ui->tabRocno), true);
            ui->edUseIndex->setText(m_seen.pkIndex);
            ui->edIndexFields->setText(m_seen.pkColumns.join(QLatin1Char(' ')));
            QString status;
            if (!m_seen.tableOK)
                status = m_seen.pkOK ? QStringLiteral("POKVARJENA TABELA")
                                     : QStringLiteral("POKVARJEN PRIMARY KEY: ") + m_seen.pkIndex;
            ui->laZapisi->setText(m_seen.count ? QString::number(*m_seen.count) : QString());
            showStatus(status);
        }
        showTable();
    });
}

// The rows that still read, by halving over the count Retry found.
void TfmRepairTable::btFindErrorClick()
{
    if (p_trenTabela.isEmpty() || !m_seen.count || *m_seen.count <= 0) {
        showInformation(m_texts.nizNiNi, {}, this);
        return;
    }
    runDbAction(m_context.session, [&] {
        const admin::ReadableRows found = admin::findReadableRows(*m_seen.count, [&](qint64 count) {
            return admin::firstRowsRead(m_context.session, m_owner, m_table, count);
        });
        m_probes = found.probes;
        if (found.rows == *m_seen.count) {
            showInformation(m_texts.nizSound, {}, this);
            return;
        }
        const qint64 firstFailing = found.rows + 1;
        ui->laNapaka->setText(QString::fromUtf8("Napaka se začne pri zapisu : ") + QString::number(firstFailing));
        ui->edRownum->setText(QString::number(firstFailing));
        ui->btCreateNew->setEnabled(true);
    });
}

void TfmRepairTable::btCreateNewClick()
{
    const QString newTable = ui->edNewTable->text().trimmed();
    const QString bound = ui->edRownum->text().trimmed();
    if (newTable.isEmpty() || bound.isEmpty() || p_trenTabela.isEmpty()) {
        showInformation(m_texts.nizNiNi, {}, this);
        return;
    }
    bool whole = false;
    const qint64 rownum = bound.toLongLong(&whole);
    if (!whole || rownum <= 0) {
        showError(m_texts.nizNotNumber.arg(bound), {}, this);
        return;
    }
    if (!namesAccepted({newTable}))
        return;
    runDbAction(m_context.session, [&] {
        showStatus(m_texts.nizDel);
        admin::moveFirstRows(m_context.session, m_owner, m_table, newTable, rownum);
        showStatus({});
        showInformation(m_texts.nizCrEnd, {}, this);
    }, [this] { showStatus({}); });
}

void TfmRepairTable::btAddRecClick()
{
    const QString newTable = ui->edNewTable->text().trimmed();
    const QString index = ui->edUseIndex->text().trimmed();
    const QStringList fields = ui->edIndexFields->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (index.isEmpty() || fields.isEmpty() || newTable.isEmpty() || p_trenTabela.isEmpty()) {
        showInformation(m_texts.nizNiNi, {}, this);
        return;
    }
    if (!namesAccepted(QStringList{newTable, index} + fields))
        return;
    runDbAction(m_context.session, [&] {
        showStatus(m_texts.nizCopy);
        const admin::CopyCounts counts =
            admin::copyThroughIndex(m_context.session, m_owner, m_table, newTable, index, fields);
        showStatus({});
        showInformation(m_texts.nizCopyEnd + QStringLiteral(": %1 / %2").arg(counts.copied).arg(counts.failed), {}, this);
    }, [this] { showStatus({}); });
}

void TfmRepairTable::btFIndErrorRepairClick()
{
    if (!namesAccepted({ui->edUser->text().trimmed(), ui->edTabela->text().trimmed()}))
        return;
    runDbAction(m_context.session, [&] {
        ui->laNapaka->setText(QString::number(
            admin::checkObject(m_context.session, ui->edUser->text().trimmed(), ui->edTabela->text().trimmed())));
    });
}

void TfmRepairTable::btFixClick()
{
    if (!namesAccepted({ui->edUser->text().trimmed(), ui->edTabela->text().trimmed()}))
        return;
    runDbAction(m_context.session, [&] {
        const admin::FixOutcome fixed =
            admin::fixCorruptBlocks(m_context.session, ui->edUser->text().trimmed(), ui->edTabela->text().trimmed());
        ui->laPoprZap->setText(QString::number(fixed.repaired));
        ui->laPoprIndex->setText(fixed.indexesBroken ? m_texts.nizPoprIndex : QString());
    });
}

}  // namespace quvo
