#pragma once
// Locking: m_lock guards m_drivers. Every call may come from any thread (a worker thread logs
// on while the logon window lists the aliases). Drivers are only ever added, so a Driver&
// handed out stays valid for the life of the program. Under the lock the registry asks a driver
// only its name, so a slow alias lookup or logon never holds up another thread.
#include "oracle/driver.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <shared_mutex>
#include <vector>

namespace oracle {

// The folder that stands for the program's folder: $QUVO_SQL_HOME when set, else
// $XDG_CONFIG_HOME/quvo_sql (~/.config/quvo_sql). Read anew on every call, so that a changed
// environment (tests) takes effect at once. The access layer cannot use the common library.
QString settingsFolderPath();

// Which driver serves a net-service alias. Program start registers the drivers the program
// links (registerLocalDbDriver() for the embedded instances, then registerOciDriver() for the
// Oracle client); the access layer knows none of them. A driver registered later is asked
// first, so the Oracle client's driver takes the aliases of tnsnames.ora and easy-connect
// strings while the local instances stay reachable through the localdb driver.
class DriverRegistry {
public:
    static DriverRegistry &instance();

    // A driver whose name() is already registered is not added again, so a start-up path
    // that runs twice registers once.
    void registerDriver(std::shared_ptr<Driver> driver);
    // Every alias of every driver, upper case, sorted, without duplicates.
    QStringList aliases() const;
    // ORA-12154 when no driver serves the alias.
    Driver &driverFor(const QString &alias) const;

private:
    DriverRegistry() = default;
    std::vector<std::shared_ptr<Driver>> drivers() const;

    mutable std::shared_mutex m_lock;
    std::vector<std::shared_ptr<Driver>> m_drivers;
};

}  // namespace oracle
