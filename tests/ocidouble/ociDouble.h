#pragma once
// The handles of the test double of the Oracle client library. The double serves the localdb
// instances under $QUVO_OCI_DOUBLE_ROOT as if they were servers: a connect descriptor's
// SERVICE_NAME (or SID), or the service of an easy-connect string, names the instance folder.
#include "localdb/localdb.h"
#include "oracle/oci/ociApi.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ocidouble {

struct Handle {
    explicit Handle(ub4 kind) : type(kind) {}
    virtual ~Handle() = default;
    ub4 type;
};

struct Environment : Handle {
    Environment() : Handle(oci::HtypeEnv) {}
};

struct ErrorRecord : Handle {
    ErrorRecord() : Handle(oci::HtypeError) {}
    sb4 code = 0;
    std::string message;
};

struct Server : Handle {
    Server() : Handle(oci::HtypeServer) {}
    std::shared_ptr<localdb::Instance> instance;
};

struct SessionHandle : Handle {
    SessionHandle() : Handle(oci::HtypeSession) {}
    // OCIAttrSet copies only the pointer of a text attribute: the client reads the buffers
    // when the session begins.
    const char *user = nullptr;
    ub4 userLength = 0;
    const char *password = nullptr;
    ub4 passwordLength = 0;
    std::shared_ptr<localdb::Session> database;
    bool ended = false;     // OCISessionEnd was called
    int temporaryLobs = 0;  // the server frees what is left when the session ends
};

struct ServiceContext : Handle {
    ServiceContext() : Handle(oci::HtypeSvcCtx) {}
    Server *server = nullptr;
    SessionHandle *session = nullptr;
};

// Where the application keeps a bound or defined value: buffer, indicator, length, return code.
struct ClientBuffer : Handle {
    using Handle::Handle;
    void place(void *buffer, sb8 bufferSize, ub2 externalType, void *indicatorBuffer, ub4 *lengthBuffer,
               ub2 *codeBuffer)
    {
        value = buffer;
        size = bufferSize;
        type = externalType;
        indicator = static_cast<sb2 *>(indicatorBuffer);
        length = lengthBuffer;
        code = codeBuffer;
    }
    void *value = nullptr;
    sb8 size = 0;
    ub2 type = 0;
    sb2 *indicator = nullptr;
    ub4 *length = nullptr;
    ub2 *code = nullptr;
};

struct Bind : ClientBuffer {
    Bind() : ClientBuffer(oci::HtypeBind) {}
    std::string name;
    ub4 mode = 0;
    // OCI_DATA_AT_EXEC: the buffers come from the application's callbacks.
    void *inContext = nullptr;
    oci::CallbackInBind in = nullptr;
    void *outContext = nullptr;
    oci::CallbackOutBind out = nullptr;
    ub4 rowsReturned = 0;
    ub1 form = oci::SqlcsImplicit;  // OCI_ATTR_CHARSET_FORM of the bind handle
};

struct Define : ClientBuffer {
    Define() : ClientBuffer(oci::HtypeDefine) {}
    ub4 position = 0;
    ub4 mode = 0;
    // Piecewise: the buffer the application handed over for the next piece.
    void *pieceBuffer = nullptr;
    ub4 *pieceLength = nullptr;
    sb2 *pieceIndicator = nullptr;
    ub2 *pieceCode = nullptr;
    // OCIDefineObject: arrays of instance and indicator-structure pointers, one per row.
    bool objectDefined = false;
    void **instances = nullptr;
    void **instanceIndicators = nullptr;
};

// How a server with the types localdb lacks would serve a column: what a test asks the double
// to serve a result column of that name as.
struct ServedKind {
    ub2 externalType = 0;  // 0: as localdb describes it
    ub1 charsetForm = oci::SqlcsImplicit;
    bool temporaryLob = false;  // each value is a temporary LOB (a function's result)
    std::string zone;           // TIMESTAMP WITH TIME ZONE: its region name and offset
    int zoneMinutes = 0;
};

struct Statement : Handle {
    Statement() : Handle(oci::HtypeStmt) {}
    ServiceContext *service = nullptr;
    std::string sql;
    std::unique_ptr<localdb::Statement> prepared;
    localdb::Error prepareError{0, ""};
    bool prepareFailed = false;
    std::vector<std::string> bindNames;
    std::vector<std::unique_ptr<Bind>> binds;
    std::vector<std::unique_ptr<Define>> defines;
    std::shared_ptr<localdb::Cursor> cursor;
    std::vector<localdb::ColumnInfo> columns;
    std::vector<ServedKind> kinds;  // one for each column
    ub4 rowCount = 0;
    ub4 rowsFetched = 0;
    ub2 parseErrorOffset = 0;
    bool finished = false;
    // A row whose piecewise value is being handed out.
    std::vector<localdb::Value> row;
    Define *pieceDefine = nullptr;
    size_t pieceOffset = 0;
    ub4 pieceRowsAsked = 0;
};

struct Parameter : Handle {
    Parameter() : Handle(oci::DtypeParam) {}
    localdb::ColumnInfo column;
    ServedKind kind;
};

struct Lob : Handle {
    explicit Lob(ub4 kind = oci::DtypeLob) : Handle(kind) {}  // OCI_DTYPE_FILE for a BFILE
    localdb::Value value;
    ub1 form = oci::SqlcsImplicit;
    bool temporary = false;
    SessionHandle *session = nullptr;  // of a temporary LOB
};

struct DateTime : Handle {
    explicit DateTime(ub4 kind) : Handle(kind) {}
    localdb::DateTime value;
    int zoneMinutes = 0;
    std::string zone;  // the region's name, or empty when the offset is all
};

// An instance of the object cache (an object, collection or REF fetched), with the indicator
// structure of an object.
struct ObjectInstance : Handle {
    ObjectInstance() : Handle(0) {}
    sb2 indicator = 0;
};

struct Interval : Handle {
    Interval() : Handle(oci::DtypeIntervalDs) {}
    localdb::IntervalDS value;
};

}  // namespace ocidouble
