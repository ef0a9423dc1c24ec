#include "batch/hostedInstallationRun.h"

#include "app/Main.h"
#include "app/logon.h"
#include "common/dialogService.h"
#include "common/hostedInstallations.h"
#include "oracle/oracleError.h"

namespace quvo {

namespace {

// What the loop changes of the logon for one installation, and puts back after it.
struct SavedLogon {
    QString user;
    QString server;
    QString password;
    bool automatic = false;
};

}  // namespace

HostedInstallationRun::HostedInstallationRun(TfmMain &main, BatchServices services)
    : m_main(main), m_services(std::move(services))
{
}

void HostedInstallationRun::run()
{
    if (!m_main.batchRun().commandLine.declRunParam || !m_main.isSessionConnected() || !m_main.currMoreInstall)
        return;
    const CommandLine commandLine{m_main.batchRun().commandLine.declRunParam, m_main.batchRun().commandLine.runParamType, m_main.batchRun().commandLine.runParamValue1,
                                  m_main.batchRun().commandLine.runParamValue2, m_main.batchRun().commandLine.runParamValue3};
    if (!actionFileExists(commandLine)) {
        m_main.batchRun().batchStepFailed = true;
        showError(missingActionFileText(commandLine, m_main.settings().isSlovene()), {}, &m_main);
        return;
    }
    std::vector<InstallationRow> installations;
    if (!readInstallationRows(installations))
        return;
    for (const InstallationRow &installation : installations) {
        if (!runInstallation(installation))
            return;
    }
    if (!renameCleanVersionFiles(m_versionFiles, &m_main))
        m_main.batchRun().batchStepFailed = true;
}

bool HostedInstallationRun::readInstallationRows(std::vector<InstallationRow> &rows)
{
    InstallationList list;
    try {
        list = readInstallations(*m_main.osOracle);
    } catch (const oracle::EOracleError &error) {
        m_main.batchRun().batchStepFailed = true;
        showError(error.Message(), {}, &m_main);
        return false;
    }
    if (list.truncated) {
        showInformation(
            (m_main.settings().isSlovene()
                 ? QString::fromUtf8("Instalacij je več kot %1: obdelanih bo prvih %1 po številki.")
                 : QStringLiteral("There are more than %1 installations: the first %1 by number "
                                  "are run."))
                .arg(kMaxHostedInstallations),
            {}, &m_main);
    }
    rows = std::move(list.rows);
    return true;
}

// A batch logged on as ZELK or PORVIK runs as the installation's user of that schema; any
// other user keeps its own logon, on the installation's server.
bool HostedInstallationRun::runInstallation(const InstallationRow &installation)
{
    makeCurrent(installation);
    LogonPasswords &passwords = MainWindowLogonHost(m_main).passwords();
    const SavedLogon saved{m_main.settings().connUser, m_main.settings().connServer, passwords.connPassword, m_main.pAutoG};
    m_main.settings().connServer = installation.instance;
    if (m_main.settings().connUser == QLatin1String("ZELK") || m_main.settings().connUser == QLatin1String("PORVIK")) {
        const bool zelk = m_main.settings().connUser == QLatin1String("ZELK");
        m_main.settings().connUser = zelk ? installation.userZelk : installation.userPorvik;
        passwords.connPassword =
            installationPassword(installation.instance, m_main.settings().connUser,
                                 zelk ? installation.passZelkColumn : installation.passPorvikColumn);
    }
    m_main.pAutoG = true;
    m_services.logOff(m_main);
    m_services.logOn(m_main);
    bool goOn = true;
    if (m_main.isSessionConnected()) {
        IzvediCeloSkripto lines(m_main, m_services, RunKind::HostedInstallation);
        goOn = lines.runInstallation();
        saveStatus(installation.userIndex, lines.anyStepFailed());
        for (const auto &[file, clean] : lines.checkedVersionFiles())
            noteVersionCheck(m_versionFiles, file, clean);
    } else {
        // The installation keeps its last status: nothing ran.
        m_main.batchRun().batchStepFailed = true;
    }
    m_main.settings().connUser = saved.user;
    m_main.settings().connServer = saved.server;
    passwords.connPassword = saved.password;
    m_main.pAutoG = saved.automatic;
    return goOn;
}

void HostedInstallationRun::makeCurrent(const InstallationRow &installation)
{
    m_main.currUserIndex = installation.userIndex;
    m_main.currInstanceAs = installation.instance;
    m_main.currUserAsZelk = installation.userZelk;
    m_main.currUserAsPorvik = installation.userPorvik;
}

// A status that cannot be written is shown; the next installation still runs.
void HostedInstallationRun::saveStatus(int userIndex, bool failed)
{
    try {
        saveInstallationStatus(*m_main.osOracle, userIndex,
                               failed ? QStringLiteral("E") : QStringLiteral("X"),
                               QDateTime::currentDateTime());
    } catch (const oracle::EOracleError &error) {
        m_main.batchRun().batchStepFailed = true;
        showError((m_main.settings().isSlovene() ? QString::fromUtf8("Stanja instalacije %1 ni mogoče zapisati:")
                                      : QStringLiteral("The status of installation %1 cannot be "
                                                       "written:"))
                          .arg(userIndex)
                      + QStringLiteral("\r\n\r\n") + error.Message(),
                  {}, &m_main);
    }
}

}  // namespace quvo
