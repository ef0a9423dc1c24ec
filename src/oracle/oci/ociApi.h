#pragma once
// The part of the Oracle Call Interface this program uses, declared from Oracle's published
// reference: handle types, the constants and attribute numbers we pass, and the signatures of
// the functions we resolve from the client library at run time. The test double of the
// client library implements the same declarations, so both sides agree by construction.
#include <cstddef>
#include <cstdint>

extern "C" {

using ub1 = uint8_t;
using sb1 = int8_t;
using ub2 = uint16_t;
using sb2 = int16_t;
using ub4 = uint32_t;
using sb4 = int32_t;
using oraub8 = uint64_t;
using sb8 = int64_t;
using sword = int;
using OraText = unsigned char;
using boolean = int;

// Opaque handles and descriptors.
struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIServer;
struct OCISession;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCIParam;
struct OCISnapshot;
struct OCILobLocator;
struct OCIDateTime;
struct OCIInterval;
struct OCIType;
struct OCIRef;

}  // extern "C"

namespace oci {

// Return codes.
constexpr sword Success = 0;
constexpr sword SuccessWithInfo = 1;
constexpr sword NeedData = 99;
constexpr sword NoData = 100;
constexpr sword Error = -1;
constexpr sword InvalidHandle = -2;
constexpr sb4 Continue = -24200;  // what a bind callback answers to go on

// Modes.
constexpr ub4 Default = 0;
constexpr ub4 Threaded = 0x1;
constexpr ub4 Object = 0x2;  // environment mode: objects, collections and REFs can be fetched
constexpr ub4 SysDba = 0x2;
constexpr ub4 SysOper = 0x4;
constexpr ub4 DynamicFetch = 0x2;  // define mode: the value comes in pieces
constexpr ub4 DataAtExec = 0x2;    // bind mode: buffers come from callbacks while it runs
constexpr ub4 CredRdbms = 1;
constexpr ub4 NativeSyntax = 1;
constexpr ub2 FetchNext = 0x2;

// Handle and descriptor types.
constexpr ub4 HtypeEnv = 1;
constexpr ub4 HtypeError = 2;
constexpr ub4 HtypeSvcCtx = 3;
constexpr ub4 HtypeStmt = 4;
constexpr ub4 HtypeBind = 5;
constexpr ub4 HtypeDefine = 6;
constexpr ub4 HtypeServer = 8;
constexpr ub4 HtypeSession = 9;
constexpr ub4 DtypeLob = 50;
constexpr ub4 DtypeFile = 56;  // BFILE locator
constexpr ub4 DtypeParam = 53;
constexpr ub4 DtypeIntervalDs = 63;
constexpr ub4 DtypeTimestamp = 68;
constexpr ub4 DtypeTimestampTz = 69;
constexpr ub4 DtypeTimestampLtz = 70;

// Attributes.
constexpr ub4 AttrDataSize = 1;         // ub2, parameter
constexpr ub4 AttrDataType = 2;         // ub2, parameter
constexpr ub4 AttrName = 4;             // text, parameter
constexpr ub4 AttrPrecision = 5;        // sb2, parameter of a statement
constexpr ub4 AttrScale = 6;            // sb1, parameter
constexpr ub4 AttrServer = 6;           // service context
constexpr ub4 AttrIsNull = 7;           // ub1, parameter
constexpr ub4 AttrSession = 7;          // service context
constexpr ub4 AttrRowCount = 9;         // ub4, statement
constexpr ub4 AttrPrefetchRows = 11;    // ub4, statement
constexpr ub4 AttrCharsetForm = 32;     // ub1, parameter: SQLCS_NCHAR for NCHAR, NVARCHAR2, NCLOB
constexpr ub4 AttrRefTdo = 110;         // OCIRef *, parameter: the REF of an object column's type
constexpr ub4 AttrParamCount = 18;      // ub4, statement
constexpr ub4 AttrUsername = 22;        // session
constexpr ub4 AttrPassword = 23;        // session
constexpr ub4 AttrStmtType = 24;        // ub2, statement
constexpr ub4 AttrRowsReturned = 42;    // ub4, bind: rows a RETURNING INTO gives
constexpr ub4 AttrParseErrorOffset = 129;  // ub2, error handle
constexpr ub4 AttrRowsFetched = 197;    // ub4, statement: rows of the last fetch call
constexpr ub4 AttrCharSize = 286;       // ub2, parameter: length in characters
constexpr ub4 AttrTransactionInProgress = 484;  // boolean, session
constexpr ub4 AttrCallTimeout = 531;    // ub4 milliseconds, service context (18c and later)

// Statement types.
constexpr ub2 StmtSelect = 1;
constexpr ub2 StmtUpdate = 2;
constexpr ub2 StmtDelete = 3;
constexpr ub2 StmtInsert = 4;
constexpr ub2 StmtCreate = 5;
constexpr ub2 StmtDrop = 6;
constexpr ub2 StmtAlter = 7;
constexpr ub2 StmtBegin = 8;
constexpr ub2 StmtDeclare = 9;
constexpr ub2 StmtCall = 10;
constexpr ub2 StmtMerge = 16;

// External data types.
constexpr ub2 SqltChr = 1;
constexpr ub2 SqltNum = 2;        // the 22-byte internal NUMBER
constexpr ub2 SqltInt = 3;
constexpr ub2 SqltStr = 5;
constexpr ub2 SqltVnu = 6;        // NUMBER with a leading length byte
constexpr ub2 SqltLng = 8;        // LONG
constexpr ub2 SqltRid = 11;       // ROWID
constexpr ub2 SqltDat = 12;       // the 7-byte internal DATE
constexpr ub2 SqltBfloat = 21;
constexpr ub2 SqltBdouble = 22;
constexpr ub2 SqltBin = 23;       // RAW
constexpr ub2 SqltLbi = 24;       // LONG RAW
constexpr ub2 SqltUin = 68;
constexpr ub2 SqltAfc = 96;       // CHAR
constexpr ub2 SqltIbfloat = 100;
constexpr ub2 SqltIbdouble = 101;
constexpr ub2 SqltRdd = 104;      // ROWID descriptor
constexpr ub2 SqltNty = 108;      // object type, VARRAY, nested table
constexpr ub2 SqltRef = 110;      // REF
constexpr ub2 SqltClob = 112;
constexpr ub2 SqltBlob = 113;
constexpr ub2 SqltBfile = 114;
constexpr ub2 SqltCfile = 115;
constexpr ub2 SqltRset = 116;     // REF CURSOR
constexpr ub2 SqltNco = 122;      // named collection
// What a column describe gives for the date-time types (never the storage codes 180-183 and
// 231 that DUMP shows), and what their descriptors are defined with.
constexpr ub2 SqltTimestamp = 187;
constexpr ub2 SqltTimestampTz = 188;
constexpr ub2 SqltIntervalYm = 189;
constexpr ub2 SqltIntervalDs = 190;
constexpr ub2 SqltUrowid = 208;
constexpr ub2 SqltTimestampLtz = 232;
constexpr ub2 SqltBoolean = 252;

// Pieces of a piecewise transfer.
constexpr ub1 OnePiece = 0;
constexpr ub1 FirstPiece = 1;
constexpr ub1 NextPiece = 2;
constexpr ub1 LastPiece = 3;

// Character sets and LOBs.
constexpr ub2 CharsetAl32Utf8 = 873;
constexpr ub1 SqlcsImplicit = 1;
constexpr ub1 SqlcsNchar = 2;     // NCHAR, NVARCHAR2, NCLOB
constexpr ub1 TempBlob = 1;
constexpr ub1 TempClob = 2;
constexpr ub2 DurationSession = 10;
constexpr int TypeGetHeader = 0;    // OCITypeByRef: the type's header only
constexpr ub2 ObjectFreeForce = 1;  // OCIObjectFree: even when the instance is pinned

// Error codes the client reports itself.
constexpr sb4 ErrCompiledWithErrors = 24344;  // success with compilation error
constexpr sb4 ErrValueTruncated = 1406;       // fetched column value was truncated
constexpr sb4 ErrColumnTruncated = 24345;     // a truncation or null fetch error occurred
constexpr sb4 ErrNoDataFound = 1403;          // no data found

// Signatures of the functions resolved from the library.
extern "C" {
using EnvNlsCreateFn = sword (*)(OCIEnv **env, ub4 mode, void *context, void *(*alloc)(void *, size_t),
                                 void *(*realloc)(void *, void *, size_t), void (*free)(void *, void *),
                                 size_t extraSize, void **userMemory, ub2 charset, ub2 ncharset);
using HandleAllocFn = sword (*)(const void *parent, void **handle, ub4 type, size_t extraSize, void **userMemory);
using HandleFreeFn = sword (*)(void *handle, ub4 type);
using DescriptorAllocFn = sword (*)(const void *parent, void **descriptor, ub4 type, size_t extraSize,
                                    void **userMemory);
using DescriptorFreeFn = sword (*)(void *descriptor, ub4 type);
using AttrSetFn = sword (*)(void *handle, ub4 handleType, void *value, ub4 size, ub4 attribute, OCIError *error);
using AttrGetFn = sword (*)(const void *handle, ub4 handleType, void *value, ub4 *size, ub4 attribute,
                            OCIError *error);
using ParamGetFn = sword (*)(const void *handle, ub4 handleType, OCIError *error, void **param, ub4 position);
using ErrorGetFn = sword (*)(void *handle, ub4 recordNumber, OraText *sqlState, sb4 *code, OraText *buffer,
                             ub4 bufferSize, ub4 handleType);
using ServerAttachFn = sword (*)(OCIServer *server, OCIError *error, const OraText *connectString,
                                 sb4 length, ub4 mode);
using ServerDetachFn = sword (*)(OCIServer *server, OCIError *error, ub4 mode);
using SessionBeginFn = sword (*)(OCISvcCtx *service, OCIError *error, OCISession *session, ub4 credentials,
                                 ub4 mode);
using SessionEndFn = sword (*)(OCISvcCtx *service, OCIError *error, OCISession *session, ub4 mode);
using StmtPrepare2Fn = sword (*)(OCISvcCtx *service, OCIStmt **statement, OCIError *error, const OraText *text,
                                 ub4 length, const OraText *key, ub4 keyLength, ub4 language, ub4 mode);
using StmtReleaseFn = sword (*)(OCIStmt *statement, OCIError *error, const OraText *key, ub4 keyLength, ub4 mode);
using StmtGetBindInfoFn = sword (*)(OCIStmt *statement, OCIError *error, ub4 size, ub4 start, sb4 *found,
                                    OraText *names[], ub1 nameLengths[], OraText *indicatorNames[],
                                    ub1 indicatorNameLengths[], ub1 duplicates[], OCIBind **binds);
using BindByName2Fn = sword (*)(OCIStmt *statement, OCIBind **bind, OCIError *error, const OraText *name,
                                sb4 nameLength, void *value, sb8 valueSize, ub2 type, void *indicator,
                                ub4 *actualLength, ub2 *returnCode, ub4 maxArrayLength, ub4 *currentElements,
                                ub4 mode);
// A dynamic bind's buffers: the IN one before the statement runs, an OUT one for each row
// a RETURNING INTO gives (`index` counts the rows). Both answer oci::Continue.
using CallbackInBind = sb4 (*)(void *context, OCIBind *bind, ub4 iteration, ub4 index, void **buffer,
                               ub4 *length, ub1 *piece, void **indicator);
using CallbackOutBind = sb4 (*)(void *context, OCIBind *bind, ub4 iteration, ub4 index, void **buffer,
                                ub4 **length, ub1 *piece, void **indicator, ub2 **returnCode);
using BindDynamicFn = sword (*)(OCIBind *bind, OCIError *error, void *inContext, CallbackInBind in,
                                void *outContext, CallbackOutBind out);
using DefineByPos2Fn = sword (*)(OCIStmt *statement, OCIDefine **define, OCIError *error, ub4 position,
                                 void *value, sb8 valueSize, ub2 type, void *indicator, ub4 *returnLength,
                                 ub2 *returnCode, ub4 mode);
// An object, collection or REF define's buffers: arrays of pointers to the instances and to
// their indicator structures, which the client allocates in its object cache.
using DefineObjectFn = sword (*)(OCIDefine *define, OCIError *error, const OCIType *type, void **instances,
                                 ub4 *instanceSizes, void **indicators, ub4 *indicatorSizes);
using TypeByRefFn = sword (*)(OCIEnv *env, OCIError *error, const OCIRef *typeRef, ub2 pinDuration, int option,
                              OCIType **type);
using ObjectFreeFn = sword (*)(OCIEnv *env, OCIError *error, void *instance, ub2 flags);
using StmtExecuteFn = sword (*)(OCISvcCtx *service, OCIStmt *statement, OCIError *error, ub4 iterations,
                                ub4 rowOffset, const OCISnapshot *in, OCISnapshot *out, ub4 mode);
using StmtFetch2Fn = sword (*)(OCIStmt *statement, OCIError *error, ub4 rows, ub2 orientation, sb4 offset,
                               ub4 mode);
using StmtGetPieceInfoFn = sword (*)(OCIStmt *statement, OCIError *error, void **handle, ub4 *handleType,
                                     ub1 *inOut, ub4 *iteration, ub4 *index, ub1 *piece);
using StmtSetPieceInfoFn = sword (*)(void *handle, ub4 handleType, OCIError *error, const void *buffer,
                                     ub4 *length, ub1 piece, const void *indicator, ub2 *returnCode);
using TransCommitFn = sword (*)(OCISvcCtx *service, OCIError *error, ub4 flags);
using TransRollbackFn = sword (*)(OCISvcCtx *service, OCIError *error, ub4 flags);
using BreakFn = sword (*)(void *handle, OCIError *error);
using ClientVersionFn = void (*)(sword *major, sword *minor, sword *update, sword *patch, sword *port);
using LobGetLength2Fn = sword (*)(OCISvcCtx *service, OCIError *error, OCILobLocator *lob, oraub8 *length);
using LobRead2Fn = sword (*)(OCISvcCtx *service, OCIError *error, OCILobLocator *lob, oraub8 *byteAmount,
                             oraub8 *charAmount, oraub8 offset, void *buffer, oraub8 bufferLength, ub1 piece,
                             void *context, void *callback, ub2 charset, ub1 charsetForm);
using LobWrite2Fn = sword (*)(OCISvcCtx *service, OCIError *error, OCILobLocator *lob, oraub8 *byteAmount,
                              oraub8 *charAmount, oraub8 offset, void *buffer, oraub8 bufferLength, ub1 piece,
                              void *context, void *callback, ub2 charset, ub1 charsetForm);
using LobCreateTemporaryFn = sword (*)(OCISvcCtx *service, OCIError *error, OCILobLocator *lob, ub2 charset,
                                       ub1 charsetForm, ub1 lobType, boolean cache, ub2 duration);
using LobFreeTemporaryFn = sword (*)(OCISvcCtx *service, OCIError *error, OCILobLocator *lob);
using LobIsTemporaryFn = sword (*)(OCIEnv *env, OCIError *error, OCILobLocator *lob, boolean *temporary);
using LobCharSetFormFn = sword (*)(OCIEnv *env, OCIError *error, const OCILobLocator *lob, ub1 *form);
using LobLocatorAssignFn = sword (*)(OCISvcCtx *service, OCIError *error, const OCILobLocator *source,
                                     OCILobLocator **target);
using DateTimeConstructFn = sword (*)(void *handle, OCIError *error, OCIDateTime *value, sb2 year, ub1 month,
                                      ub1 day, ub1 hour, ub1 minute, ub1 second, ub4 fraction,
                                      OraText *zone, size_t zoneLength);
using DateTimeGetDateFn = sword (*)(void *handle, OCIError *error, const OCIDateTime *value, sb2 *year,
                                    ub1 *month, ub1 *day);
using DateTimeGetTimeFn = sword (*)(void *handle, OCIError *error, OCIDateTime *value, ub1 *hour,
                                    ub1 *minute, ub1 *second, ub4 *fraction);
using DateTimeGetTimeZoneOffsetFn = sword (*)(void *handle, OCIError *error, const OCIDateTime *value, sb1 *hours,
                                              sb1 *minutes);
using DateTimeGetTimeZoneNameFn = sword (*)(void *handle, OCIError *error, const OCIDateTime *value, ub1 *buffer,
                                            ub4 *bufferLength);
using IntervalGetDaySecondFn = sword (*)(void *handle, OCIError *error, sb4 *days, sb4 *hours, sb4 *minutes,
                                         sb4 *seconds, sb4 *fraction, const OCIInterval *value);
}

}  // namespace oci
