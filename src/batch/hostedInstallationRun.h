#pragma once
#include "batch/izvediCeloSkripto.h"

class TfmMain;

namespace quvo {

struct InstallationRow;

// The run over the installations one server hosts: the batch lines once per installation,
// logged on as its user, with the maker's schema names replaced by its users, and the
// outcome written back to the installation's row. The main window stays open afterwards.
class HostedInstallationRun {
public:
    explicit HostedInstallationRun(TfmMain &main, BatchServices services = defaultBatchServices());

    void run();

private:
    bool readInstallationRows(std::vector<InstallationRow> &rows);
    // False when the whole run must end.
    bool runInstallation(const InstallationRow &installation);
    void makeCurrent(const InstallationRow &installation);
    void saveStatus(int userIndex, bool failed);

    TfmMain &m_main;
    BatchServices m_services;
    CheckedVersionFiles m_versionFiles;
};

}  // namespace quvo
