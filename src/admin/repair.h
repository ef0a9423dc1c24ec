#pragma once
// The repair window: examines one table and saves its data by copying what still reads into a
// new table, or marks its damaged blocks with the server's DBMS_REPAIR (SYS) (tableRepair.h).
#include "admin/tableRepair.h"
#include "app/windowContext.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TfmRepairTable;
}

namespace quvo {

class TfmRepairTable : public QWidget {
    Q_OBJECT
public:
    explicit TfmRepairTable(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmRepairTable() override;

    void btOsveziClick();
    void btFindErrorClick();
    void btCreateNewClick();
    void btAddRecClick();
    void btFIndErrorRepairClick();
    void btFixClick();
    // Probes the last Find error made.
    int lastProbes() const { return m_probes; }

private:
    struct Texts {
        QString nizNotExists, nizCount, nizDel, nizNiNi, nizCopy, nizCopyEnd, nizCrEnd, nizPoprIndex, nizSound,
            nizNotName, nizNotNumber;
    };
    void FormCreate();
    void applyLanguage();
    void showStatus(const QString &text);
    void showTable();
    // The owner and table as typed, when both are plain names; else a message and false.
    bool namesAccepted(const QStringList &names);

    std::unique_ptr<Ui::TfmRepairTable> ui;
    WindowContext m_context;
    Texts m_texts;
    QString p_trenTabela;  // owner.table of the last Retry that found the table
    QString m_owner;
    QString m_table;
    admin::TableInspection m_seen;
    int m_probes = 0;
};

}  // namespace quvo
