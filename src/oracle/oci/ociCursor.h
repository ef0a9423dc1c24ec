#pragma once
// A result set read through the client a batch of rows per round trip: the columns are defined
// once as arrays, each fetch fills them, and rows are handed out of the arrays one by one.
#include "oracle/driver.h"
#include "oracle/oci/ociSession.h"

#include <string>
#include <vector>

namespace oracle::oci_driver {

// An executed statement handle that a cursor reads; released by whoever holds it last.
class StatementHandle : public SessionResource {
public:
    // `owned`: a handle allocated for a REF CURSOR (freed) rather than prepared (released).
    StatementHandle(std::shared_ptr<OciSession> session, OCIStmt *handle, bool owned);
    ~StatementHandle();
    StatementHandle(const StatementHandle &) = delete;
    StatementHandle &operator=(const StatementHandle &) = delete;

    OCIStmt *get() const { return m_handle; }
    OciSession &session() const { return *m_session; }
    const std::shared_ptr<OciSession> &sharedSession() const { return m_session; }
    void releaseHandles(bool sessionAlive) override;

private:
    std::shared_ptr<OciSession> m_session;
    OCIStmt *m_handle;
    bool m_owned;
};

// The rest of a LOB a cursor handed over in part: read through its own copy of the locator,
// once, when the value is first asked for.
class OciLob : public DriverLob, public SessionResource {
public:
    OciLob(std::shared_ptr<StatementHandle> statement, OCILobLocator *lob, bool characters);
    ~OciLob() override;
    OciLob(const OciLob &) = delete;
    OciLob &operator=(const OciLob &) = delete;

    QVariant readAll() override;
    void releaseHandles(bool sessionAlive) override;

private:
    std::shared_ptr<StatementHandle> m_statement;  // keeps the session while the value lives
    OCILobLocator *m_lob = nullptr;
    bool m_characters;
    QVariant m_whole;
};

class OciCursor : public DriverCursor, public SessionResource {
public:
    OciCursor(std::shared_ptr<StatementHandle> statement, int batchSize);
    ~OciCursor() override;

    const QVector<ColumnDescription> &columns() const override { return m_columns; }
    bool fetch(QVector<QVariant> &row) override;
    bool fetchInto(FetchedRows &rows) override;
    void close() override;
    void setLobLimit(qint64 limit) override { m_lobLimit = limit; }
    void releaseHandles(bool sessionAlive) override;

    // What the text buffers of one batch may take together: a wide column is fetched in
    // fewer rows at a time rather than in a bigger array.
    static constexpr sb8 textBudget = 2 * 1024 * 1024;

private:
    struct Column {
        ub2 dataType = 0;      // as described
        ub2 defineType = 0;    // as fetched
        QString placeholder;   // "(OBJECT)" and the like
        sb8 width = 0;         // bytes of one value in the array
        bool piecewise = false;
        std::vector<char> values;
        std::vector<sb2> indicators;
        std::vector<ub4> lengths;
        std::vector<ub2> codes;
        std::vector<void *> descriptors;  // LOB locators, timestamps, statements of nested cursors
        ub4 descriptorType = 0;
        bool statementHandles = false;    // `descriptors` are statement handles
        // An object, collection or REF: instances of the client's object cache, one per row.
        bool objects = false;
        OCIType *objectType = nullptr;
        std::vector<void *> instances;
        std::vector<void *> instanceIndicators;
        OCIDefine *define = nullptr;
        std::string pieces;  // a LONG value gathered piece by piece
        ub4 pieceLength = 0;
        bool piecePending = false;
    };

    void describe();
    void define(int position, Column &column);
    OCIType *objectTypeOf(void *param) const;
    static void defineAsPlaceholder(Column &column);
    void defineObjects(int position, Column &column);
    // Makes the next row current; false after the last.
    bool advance();
    void fetchBatch();
    sword fetchPieces();
    void checkTruncation() const;
    QVariant value(Column &column, int row);
    QVariant lobValue(OCILobLocator *lob, bool characters) const;
    // The temporary LOBs the last batch's locators hold, freed once their rows are done.
    void freeTemporaryLobs();
    // The nested cursor a row's statement handle holds; a new handle takes its place.
    QVariant nestedCursor(Column &column, int row);
    void appendValue(FetchedRows &rows, Column &column, int row);
    void freeDescriptors();

    std::shared_ptr<StatementHandle> m_statement;
    QVector<ColumnDescription> m_columns;
    std::vector<Column> m_buffers;
    int m_batchSize;
    qint64 m_lobLimit = 0;
    int m_rowsInBatch = 0;
    int m_current = -1;
    bool m_lastBatch = false;
    bool m_closed = false;
};

}  // namespace oracle::oci_driver
