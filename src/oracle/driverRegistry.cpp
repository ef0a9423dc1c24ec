#include "oracle/driverRegistry.h"

#include "oracle/localdb/localDbDriver.h"
#include "oracle/oci/ociDriver.h"
#include "oracle/oracleError.h"

#include <QDir>

#include <algorithm>

namespace oracle {

QString settingsFolderPath()
{
    const QString home = qEnvironmentVariable("QUVO_SQL_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/quvo_sql"));
}

QString localInstancesFolder()
{
    return settingsFolderPath() + QStringLiteral("/localdb");
}

DriverRegistry::DriverRegistry()
{
    m_drivers.push_back(std::make_shared<OciDriver>());
    m_drivers.push_back(std::make_shared<LocalDbDriver>());
}

DriverRegistry &DriverRegistry::instance()
{
    static DriverRegistry registry;
    return registry;
}

void DriverRegistry::registerDriver(std::shared_ptr<Driver> driver)
{
    m_drivers.insert(m_drivers.begin(), std::move(driver));
}

QStringList DriverRegistry::aliases() const
{
    QStringList all;
    for (const auto &driver : m_drivers) {
        for (const QString &alias : driver->aliases())
            all.append(alias.toUpper());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

Driver &DriverRegistry::driverFor(const QString &alias) const
{
    for (const auto &driver : m_drivers) {
        if (driver->serves(alias))
            return *driver;
    }
    // The alias is named: the user who mistyped it sees which one.
    throw EOracleError::make(
        errors::CannotResolveAlias,
        QStringLiteral("TNS:could not resolve the connect identifier specified (%1)").arg(alias));
}

}  // namespace oracle
