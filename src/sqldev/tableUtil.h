#pragma once
// Record counts and last changes of one schema's tables, and the row total of the two
// application schemas counted on the server.
#include "app/windowContext.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfmtableUtil;
}

namespace oracle {
class TOracleSession;
}

namespace quvo {

// The count lines of `owner`'s tables whose names start with `prefix`: name, three TABs and
// the count right-aligned in 10 characters, or the server's error for a table that cannot
// be counted. Tables with fewer than `minimum` rows are left out. `tableDone` gets each
// table's line (empty when left out) as soon as it is counted.
QStringList countRecordLines(oracle::TOracleSession &session, const QString &owner,
                             const QString &prefix, qint64 minimum,
                             const std::function<void(const QString &line)> &tableDone = {});
// Tables with their last change, newest first: name, three TABs, timestamp.
QStringList lastUpdateLines(oracle::TOracleSession &session, const QString &owner,
                            const QString &prefix);

struct AllRowsTotal {
    qint64 tables = 0;
    qint64 rows = 0;  // tables that cannot be counted add nothing
};
// Counts every table of ZELK and PORVIK on the server in one block.
AllRowsTotal countAllRows(oracle::TOracleSession &session);

class TfmtableUtil : public QWidget {
    Q_OBJECT
public:
    explicit TfmtableUtil(const WindowContext &context, QWidget *parent = nullptr);
    ~TfmtableUtil() override;

    void btRefreshClick();
    void btVsehClick();
    void btExitClick();

private:
    void setLanguageTexts();
    void countRecords();
    void listLastUpdates();

    std::unique_ptr<Ui::TfmtableUtil> ui;
    WindowContext m_context;
    QString errNumber = QStringLiteral("Number is incorrect");
};

}  // namespace quvo
