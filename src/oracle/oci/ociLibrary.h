#pragma once
// The Oracle client library, loaded at run time. The program builds and runs without it; it
// is looked for only when a logon to a real server needs it.
#include "oracle/oci/ociApi.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace oracle::oci_driver {

// The functions of the client this driver calls, resolved once per library.
struct OciFunctions {
    oci::EnvNlsCreateFn envNlsCreate = nullptr;
    oci::HandleAllocFn handleAlloc = nullptr;
    oci::HandleFreeFn handleFree = nullptr;
    oci::DescriptorAllocFn descriptorAlloc = nullptr;
    oci::DescriptorFreeFn descriptorFree = nullptr;
    oci::AttrSetFn attrSet = nullptr;
    oci::AttrGetFn attrGet = nullptr;
    oci::ParamGetFn paramGet = nullptr;
    oci::ErrorGetFn errorGet = nullptr;
    oci::ServerAttachFn serverAttach = nullptr;
    oci::ServerDetachFn serverDetach = nullptr;
    oci::SessionBeginFn sessionBegin = nullptr;
    oci::SessionEndFn sessionEnd = nullptr;
    oci::StmtPrepare2Fn stmtPrepare2 = nullptr;
    oci::StmtReleaseFn stmtRelease = nullptr;
    oci::StmtGetBindInfoFn stmtGetBindInfo = nullptr;
    oci::BindByName2Fn bindByName2 = nullptr;
    oci::BindDynamicFn bindDynamic = nullptr;
    oci::DefineByPos2Fn defineByPos2 = nullptr;
    oci::DefineObjectFn defineObject = nullptr;
    oci::TypeByRefFn typeByRef = nullptr;
    oci::ObjectFreeFn objectFree = nullptr;
    oci::StmtExecuteFn stmtExecute = nullptr;
    oci::StmtFetch2Fn stmtFetch2 = nullptr;
    oci::StmtGetPieceInfoFn stmtGetPieceInfo = nullptr;
    oci::StmtSetPieceInfoFn stmtSetPieceInfo = nullptr;
    oci::TransCommitFn transCommit = nullptr;
    oci::TransRollbackFn transRollback = nullptr;
    oci::BreakFn breakCall = nullptr;
    oci::ClientVersionFn clientVersion = nullptr;
    oci::LobGetLength2Fn lobGetLength2 = nullptr;
    oci::LobRead2Fn lobRead2 = nullptr;
    oci::LobWrite2Fn lobWrite2 = nullptr;
    oci::LobCreateTemporaryFn lobCreateTemporary = nullptr;
    oci::LobFreeTemporaryFn lobFreeTemporary = nullptr;
    oci::LobIsTemporaryFn lobIsTemporary = nullptr;
    oci::LobLocatorAssignFn lobLocatorAssign = nullptr;
    oci::LobCharSetFormFn lobCharSetForm = nullptr;
    oci::DateTimeConstructFn dateTimeConstruct = nullptr;
    oci::DateTimeGetDateFn dateTimeGetDate = nullptr;
    oci::DateTimeGetTimeFn dateTimeGetTime = nullptr;
    oci::DateTimeGetTimeZoneOffsetFn dateTimeGetTimeZoneOffset = nullptr;
    oci::DateTimeGetTimeZoneNameFn dateTimeGetTimeZoneName = nullptr;
    oci::IntervalGetDaySecondFn intervalGetDaySecond = nullptr;
};

// A loaded client library and its one environment (threaded, AL32UTF8). Never unloaded: the
// client keeps threads and handlers of its own.
class OciLibrary {
public:
    // The oldest client whose calls this driver uses (the 64-bit bind and define calls, the
    // transaction-in-progress attribute, PL/SQL BOOLEAN binds).
    static constexpr int minimumMajorVersion = 12;

    // The library for the current settings, loaded on first use; raises EOracleError with a
    // message naming where it looked and the setting to change when there is none usable.
    static std::shared_ptr<OciLibrary> load();

    // The place the user set (CURR_ORACLE_CLIENT): a folder holding the library or the file.
    static void setConfiguredLocation(const QString &location);
    static QString configuredLocation();
    // Where the library is looked for, in order: the setting, $ORACLE_HOME/lib, and last the
    // bare name that the system's library path resolves.
    static QStringList candidates();

    const OciFunctions &api() const { return m_api; }
    OCIEnv *environment() const { return m_environment; }
    QString path() const { return m_path; }
    int majorVersion() const { return m_major; }

private:
    OciLibrary() = default;
    static std::shared_ptr<OciLibrary> open(const QString &path, QString *failure);
    bool resolve(QString *failure);
    bool checkVersion(QString *failure);
    bool createEnvironment(QString *failure);

    void *m_handle = nullptr;
    QString m_path;
    QString m_version;
    int m_major = 0;
    OciFunctions m_api;
    OCIEnv *m_environment = nullptr;
};

}  // namespace oracle::oci_driver
