#include "oracle/oci/ociLibrary.h"

#include "oracle/oracleError.h"

#include <QFileInfo>
#include <QMutex>

#include <dlfcn.h>

namespace oracle::oci_driver {

namespace {

const QString libraryName = QStringLiteral("libclntsh.so");

QMutex loadLock;
QString settingLocation;
std::shared_ptr<OciLibrary> loaded;

// The library file a configured location stands for.
QString libraryFileOf(const QString &location)
{
    return QFileInfo(location).isDir() ? location + QLatin1Char('/') + libraryName : location;
}

template <typename Function>
bool resolveInto(void *handle, const char *symbol, Function &target, QStringList &missing)
{
    target = reinterpret_cast<Function>(dlsym(handle, symbol));
    if (!target)
        missing.append(QString::fromLatin1(symbol));
    return target != nullptr;
}

}  // namespace

void OciLibrary::setConfiguredLocation(const QString &location)
{
    QMutexLocker guard(&loadLock);
    settingLocation = location.trimmed();
}

QString OciLibrary::configuredLocation()
{
    QMutexLocker guard(&loadLock);
    return settingLocation;
}

QStringList OciLibrary::candidates()
{
    QStringList places;
    const QString configured = configuredLocation();
    if (!configured.isEmpty())
        places.append(libraryFileOf(configured));
    const QString oracleHome = qEnvironmentVariable("ORACLE_HOME");
    if (!oracleHome.isEmpty())
        places.append(oracleHome + QStringLiteral("/lib/") + libraryName);
    places.append(libraryName);
    return places;
}

std::shared_ptr<OciLibrary> OciLibrary::load()
{
    const QStringList places = candidates();
    QMutexLocker guard(&loadLock);
    QStringList failures;
    for (const QString &place : places) {
        if (loaded && loaded->path() == place)
            return loaded;
        QString failure;
        if (auto library = open(place, &failure)) {
            loaded = library;
            return library;
        }
        failures.append(failure);
    }
    throw EOracleError(errors::ClientLibraryMissing,
                       QStringLiteral("The Oracle client library (%1) could not be used.\n%2\n"
                                      "Install Oracle's Instant Client and set CURR_ORACLE_CLIENT in the "
                                      "settings (or ORACLE_HOME) to its folder. The local database "
                                      "stays usable.")
                           .arg(libraryName, failures.join(QLatin1Char('\n'))));
}

std::shared_ptr<OciLibrary> OciLibrary::open(const QString &path, QString *failure)
{
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *failure = QStringLiteral("%1: not found or not loadable (%2)")
                       .arg(path, QString::fromLocal8Bit(dlerror()));
        return nullptr;
    }
    std::shared_ptr<OciLibrary> library(new OciLibrary);
    library->m_handle = handle;
    library->m_path = path;
    if (!library->resolve(failure) || !library->checkVersion(failure) || !library->createEnvironment(failure))
        return nullptr;  // the handle stays open: unloading a client that started threads is unsafe
    return library;
}

bool OciLibrary::resolve(QString *failure)
{
    QStringList missing;
    OciFunctions &f = m_api;
    resolveInto(m_handle, "OCIEnvNlsCreate", f.envNlsCreate, missing);
    resolveInto(m_handle, "OCIHandleAlloc", f.handleAlloc, missing);
    resolveInto(m_handle, "OCIHandleFree", f.handleFree, missing);
    resolveInto(m_handle, "OCIDescriptorAlloc", f.descriptorAlloc, missing);
    resolveInto(m_handle, "OCIDescriptorFree", f.descriptorFree, missing);
    resolveInto(m_handle, "OCIAttrSet", f.attrSet, missing);
    resolveInto(m_handle, "OCIAttrGet", f.attrGet, missing);
    resolveInto(m_handle, "OCIParamGet", f.paramGet, missing);
    resolveInto(m_handle, "OCIErrorGet", f.errorGet, missing);
    resolveInto(m_handle, "OCIServerAttach", f.serverAttach, missing);
    resolveInto(m_handle, "OCIServerDetach", f.serverDetach, missing);
    resolveInto(m_handle, "OCISessionBegin", f.sessionBegin, missing);
    resolveInto(m_handle, "OCISessionEnd", f.sessionEnd, missing);
    resolveInto(m_handle, "OCIStmtPrepare2", f.stmtPrepare2, missing);
    resolveInto(m_handle, "OCIStmtRelease", f.stmtRelease, missing);
    resolveInto(m_handle, "OCIStmtGetBindInfo", f.stmtGetBindInfo, missing);
    resolveInto(m_handle, "OCIBindByName2", f.bindByName2, missing);
    resolveInto(m_handle, "OCIBindDynamic", f.bindDynamic, missing);
    resolveInto(m_handle, "OCIDefineByPos2", f.defineByPos2, missing);
    resolveInto(m_handle, "OCIDefineObject", f.defineObject, missing);
    resolveInto(m_handle, "OCITypeByRef", f.typeByRef, missing);
    resolveInto(m_handle, "OCIObjectFree", f.objectFree, missing);
    resolveInto(m_handle, "OCIStmtExecute", f.stmtExecute, missing);
    resolveInto(m_handle, "OCIStmtFetch2", f.stmtFetch2, missing);
    resolveInto(m_handle, "OCIStmtGetPieceInfo", f.stmtGetPieceInfo, missing);
    resolveInto(m_handle, "OCIStmtSetPieceInfo", f.stmtSetPieceInfo, missing);
    resolveInto(m_handle, "OCITransCommit", f.transCommit, missing);
    resolveInto(m_handle, "OCITransRollback", f.transRollback, missing);
    resolveInto(m_handle, "OCIBreak", f.breakCall, missing);
    resolveInto(m_handle, "OCIClientVersion", f.clientVersion, missing);
    resolveInto(m_handle, "OCILobGetLength2", f.lobGetLength2, missing);
    resolveInto(m_handle, "OCILobRead2", f.lobRead2, missing);
    resolveInto(m_handle, "OCILobWrite2", f.lobWrite2, missing);
    resolveInto(m_handle, "OCILobCreateTemporary", f.lobCreateTemporary, missing);
    resolveInto(m_handle, "OCILobFreeTemporary", f.lobFreeTemporary, missing);
    resolveInto(m_handle, "OCILobIsTemporary", f.lobIsTemporary, missing);
    resolveInto(m_handle, "OCILobLocatorAssign", f.lobLocatorAssign, missing);
    resolveInto(m_handle, "OCILobCharSetForm", f.lobCharSetForm, missing);
    resolveInto(m_handle, "OCIDateTimeConstruct", f.dateTimeConstruct, missing);
    resolveInto(m_handle, "OCIDateTimeGetDate", f.dateTimeGetDate, missing);
    resolveInto(m_handle, "OCIDateTimeGetTime", f.dateTimeGetTime, missing);
    resolveInto(m_handle, "OCIDateTimeGetTimeZoneOffset", f.dateTimeGetTimeZoneOffset, missing);
    resolveInto(m_handle, "OCIDateTimeGetTimeZoneName", f.dateTimeGetTimeZoneName, missing);
    resolveInto(m_handle, "OCIIntervalGetDaySecond", f.intervalGetDaySecond, missing);
    if (missing.isEmpty())
        return true;
    *failure = QStringLiteral("%1: too old, it lacks %2; version %3.1 or later is needed")
                   .arg(m_path, missing.join(QStringLiteral(", ")))
                   .arg(minimumMajorVersion);
    return false;
}

bool OciLibrary::checkVersion(QString *failure)
{
    sword major = 0, minor = 0, update = 0, patch = 0, port = 0;
    m_api.clientVersion(&major, &minor, &update, &patch, &port);
    m_version = QStringLiteral("%1.%2.%3.%4.%5").arg(major).arg(minor).arg(update).arg(patch).arg(port);
    m_major = major;
    if (major >= minimumMajorVersion)
        return true;
    *failure = QStringLiteral("%1: version %2 is too old; version %3.1 or later is needed")
                   .arg(m_path, m_version)
                   .arg(minimumMajorVersion);
    return false;
}

bool OciLibrary::createEnvironment(QString *failure)
{
    // Threaded, because a break comes from another thread than the running call; in object
    // mode, so that object, collection and REF columns can be fetched (a query of queue
    // tables); AL32UTF8 for both character sets, so that every text crosses as UTF-8.
    const sword status = m_api.envNlsCreate(&m_environment, oci::Threaded | oci::Object, nullptr, nullptr, nullptr, nullptr,
                                            0, nullptr, oci::CharsetAl32Utf8, oci::CharsetAl32Utf8);
    if (status == oci::Success && m_environment)
        return true;
    *failure = QStringLiteral("%1: the client environment could not be created (status %2)")
                   .arg(m_path)
                   .arg(status);
    return false;
}

}  // namespace oracle::oci_driver
