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
    std::shared_ptr<DriverCursor> cursor() const override { return m_cursor; }

private:
    struct Buffer;
    void readBindNames();
    Buffer &bindBuffer(const QString &name, const DriverValue &value);
    void fillBuffer(Buffer &buffer, const DriverValue &value);
    DriverValue outputValue(Buffer &buffer);
    // The room an OUT value may need: PL/SQL variables hold up to 32767 bytes, SQL ones 4000.
    qsizetype outputRoom() const;

    std::shared_ptr<OciSession> m_session;
    std::shared_ptr<StatementHandle> m_handle;
    QByteArray m_sql;
    StatementKind m_kind = StatementKind::Other;
    bool m_returning = false;
    int m_fetchBatchSize;
    QStringList m_bindNames;
    QMap<QString, DriverValue> m_inputs;
    std::deque<std::unique_ptr<Buffer>> m_buffers;  // addresses stay put while bound
    QMap<QString, DriverValue> m_outputs;
    bool m_compiledWithErrors = false;
    qint64 m_rowsProcessed = 0;
    std::shared_ptr<DriverCursor> m_cursor;
};

// What kind of statement the text is, by its leading keywords.
StatementKind statementKindOf(const QString &sql);

}  // namespace oracle::oci_driver
