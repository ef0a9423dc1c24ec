#pragma once
// A statement prepared through the client, with its bind buffers.
#include "oracle/driver.h"
#include "oracle/oci/ociCursor.h"

#include <QMap>

#include <deque>

namespace oracle::oci_driver {

class OciStatement : public DriverStatement {
public:
    OciStatement(std::shared_ptr<OciSession> session, const QString &sql, int fetchBatchSize);
    ~OciStatement() override;

    StatementKind kind() const override { return m_kind; }
    QStringList bindNames() const override { return m_bindNames; }
    void bind(const QString &name, const DriverValue &value) override;
    void execute() override;
    bool compiledWithErrors() const override { return m_compiledWithErrors; }
    qint64 rowsProcessed() const override { return m_rowsProcessed; }
    DriverValue boundValue(const QString &name) const override;
    QStringList outputBindNames() const override;
    QVector<QVariant> returnedValues(const QString &name) const override { return m_returned.value(name); }
    std::shared_ptr<DriverCursor> cursor() const override { return m_cursor; }

private:
    struct Buffer;
    void readBindNames();
    Buffer &bindBuffer(const QString &name, const DriverValue &value);
    // A bind of RETURNING INTO: its buffers come from callbacks, one for each returned row.
    void bindReturning(Buffer &buffer, const QByteArray &placeholder);
    static sb4 returningIn(void *context, OCIBind *bind, ub4 iteration, ub4 index, void **target, ub4 *length,
                           ub1 *piece, void **indicator);
    static sb4 returningOut(void *context, OCIBind *bind, ub4 iteration, ub4 index, void **target, ub4 **length,
                            ub1 *piece, void **indicator, ub2 **code);
    void placeReturnedRow(Buffer &buffer, OCIBind *bind, ub4 index, void **target, ub4 **length, void **indicator,
                          ub2 **code);
    void readReturnedRows(Buffer &buffer);
    void fillBuffer(Buffer &buffer, const DriverValue &value);
    DriverValue outputValue(Buffer &buffer);
    // The room the bind `name` needs for what it may give back: 32767 bytes for a PL/SQL
    // variable, 4000 for a RETURNING INTO, none for an IN value.
    qsizetype outputRoom(const QString &name) const;
    void setNationalForm(Buffer &buffer);

    std::shared_ptr<OciSession> m_session;
    std::shared_ptr<StatementHandle> m_handle;
    QByteArray m_sql;
    StatementKind m_kind = StatementKind::Other;
    QStringList m_returningBinds;  // the binds after RETURNING ... INTO
    int m_fetchBatchSize;
    QStringList m_bindNames;
    QMap<QString, DriverValue> m_inputs;
    std::deque<std::unique_ptr<Buffer>> m_buffers;  // addresses stay put while bound
    QMap<QString, DriverValue> m_outputs;
    QMap<QString, QVector<QVariant>> m_returned;
    bool m_compiledWithErrors = false;
    qint64 m_rowsProcessed = 0;
    std::shared_ptr<DriverCursor> m_cursor;
};

// What kind of statement the text is, by its leading keywords.
StatementKind statementKindOf(const QString &sql);

}  // namespace oracle::oci_driver
