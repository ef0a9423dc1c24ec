#pragma once
// The driver for real Oracle servers: the Oracle client library, loaded at run time, reaches the
// net-service names of tnsnames.ora and easy-connect strings (host[:port]/service).
#include "oracle/driver.h"

namespace oracle {

// Makes the Oracle client's aliases reachable; program start calls it after
// registerLocalDbDriver(), so that this driver is asked first (a second call changes nothing).
void registerOciDriver();

class OciDriver : public Driver {
public:
    static constexpr int defaultFetchBatchSize = 100;

    QString name() const override { return QStringLiteral("oci"); }
    QStringList aliases() const override;
    bool serves(const QString &alias) const override;
    std::unique_ptr<DriverConnection> connect(const QString &user, const QString &password,
                                              const QString &alias, TConnectAs mode) override;

    // Rows a fetch brings in one round trip.
    static void setFetchBatchSize(int rows);
    static int fetchBatchSize();
    // The longest one round trip to the server may take before the call ends with an error
    // (clients of 18c and later); 0: no limit. Applies to sessions begun afterwards.
    static void setCallTimeout(int seconds);
    static int callTimeout();
};

}  // namespace oracle
