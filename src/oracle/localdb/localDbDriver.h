#pragma once
// The driver of the embedded database: every instance folder under <settings folder>/localdb/
// is a net-service alias named after the folder, upper case ("LOCAL" is the default one).
#include "oracle/driver.h"

namespace oracle {

// Whether the instances the driver opens have the hooks the test programs drive
// (SYS.LOCALDB_TEST, localdb::OpenOptions::testHooks). The program never asks for them.
enum class LocalDbTestHooks { Off, On };

// Makes the embedded instances reachable by alias; program start calls it once, before the
// first logon (a second call changes nothing).
void registerLocalDbDriver(LocalDbTestHooks hooks = LocalDbTestHooks::Off);

// Where the embedded instances live: <settings folder>/localdb.
QString localInstancesFolder();

class LocalDbDriver : public Driver {
public:
    explicit LocalDbDriver(LocalDbTestHooks hooks = LocalDbTestHooks::Off) : m_hooks(hooks) {}
    QString name() const override { return QStringLiteral("localdb"); }
    QStringList aliases() const override;
    bool serves(const QString &alias) const override;
    std::unique_ptr<DriverConnection> connect(const QString &user, const QString &password,
                                              const QString &alias, TConnectAs mode) override;

    // The instance folder of an alias (its name compared without regard to case), or an
    // empty string when there is none.
    static QString instanceFolder(const QString &alias);

private:
    LocalDbTestHooks m_hooks;
};

}  // namespace oracle
