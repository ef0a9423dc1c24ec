#include "oracle/driverRegistry.h"

#include "oracle/oracleError.h"

#include <QDir>

#include <algorithm>
#include <mutex>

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

DriverRegistry &DriverRegistry::instance()
{
    static DriverRegistry registry;
    return registry;
}

void DriverRegistry::registerDriver(std::shared_ptr<Driver> driver)
{
    const QString name = driver->name();
    std::unique_lock lock(m_lock);
    const bool known = std::any_of(m_drivers.begin(), m_drivers.end(),
                                   [&](const auto &registered) { return registered->name() == name; });
    if (!known)
        m_drivers.insert(m_drivers.begin(), std::move(driver));
}

std::vector<std::shared_ptr<Driver>> DriverRegistry::drivers() const
{
    std::shared_lock lock(m_lock);
    return m_drivers;
}

QStringList DriverRegistry::aliases() const
{
    QStringList all;
    for (const auto &driver : drivers()) {
        for (const QString &alias : driver->aliases())
            all.append(alias.toUpper());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

Driver &DriverRegistry::driverFor(const QString &alias) const
{
    for (const auto &driver : drivers()) {
        if (driver->serves(alias))
            return *driver;
    }
    // The alias is named: the user who mistyped it sees which one.
    throw EOracleError::make(
        errors::CannotResolveAlias,
        QStringLiteral("TNS:could not resolve the connect identifier specified (%1)").arg(alias));
}

}  // namespace oracle
