#pragma once
// The driver of the embedded database: every instance folder under <settings folder>/localdb/
// is a net-service alias named after the folder, upper case ("LOCAL" is the default one).
#include "oracle/driver.h"

namespace oracle {

// Makes the embedded instances reachable by alias; program start calls it once, before the
// first logon (a second call changes nothing).
void registerLocalDbDriver();

// Where the embedded instances live: <settings folder>/localdb.
QString localInstancesFolder();

class LocalDbDriver : public Driver {
public:
    QString name() const override { return QStringLiteral("localdb"); }
    QStringList aliases() const override;
    bool serves(const QString &alias) const override;
    std::unique_ptr<DriverConnection> connect(const QString &user, const QString &password,
                                              const QString &alias, TConnectAs mode) override;

    // The instance folder of an alias (its name compared without regard to case), or an
    // empty string when there is none.
    static QString instanceFolder(const QString &alias);
};

}  // namespace oracle
