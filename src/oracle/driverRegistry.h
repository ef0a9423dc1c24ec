#pragma once
#include "oracle/driver.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace oracle {

// The folder that stands for the program's folder: $QUVO_SQL_HOME when set, else
// $XDG_CONFIG_HOME/quvo_sql (~/.config/quvo_sql). Read anew on every call, so that a changed
// environment (tests) takes effect at once. The access layer cannot use the common library.
QString settingsFolderPath();
// Where the embedded instances live: <settings folder>/localdb.
QString localInstancesFolder();

// Which driver serves a net-service alias. The Oracle client's driver is asked first for the
// aliases of tnsnames.ora and easy-connect strings, then the localdb driver for the local
// instances; a driver registered later is asked before both.
class DriverRegistry {
public:
    static DriverRegistry &instance();

    void registerDriver(std::shared_ptr<Driver> driver);
    // Every alias of every driver, upper case, sorted, without duplicates.
    QStringList aliases() const;
    // ORA-12154 when no driver serves the alias.
    Driver &driverFor(const QString &alias) const;

private:
    DriverRegistry();
    std::vector<std::shared_ptr<Driver>> m_drivers;
};

}  // namespace oracle
