#pragma once
#include "app/batchLine.h"

#include <QString>
#include <QStringList>

namespace quvo {

struct HostedUsers;

// The server list of a batch run, in the settings folder.
inline const QString kServerListFileName = QStringLiteral("instance.txt");
// The run is repeated on at most this many servers.
inline constexpr int kMaxServers = 20;

// The servers of the list, in file order, at most kMaxServers; empty when the
// file is missing, empty or cannot be read (the run then happens once on the
// current logon).
QStringList readServerList(const QString &path);
QStringList readServerList();  // the settings folder's list

// The lines of one ordinary run: the action file's lines when the command line
// names one that exists, else the command line itself as one line (the logon form
// USER CODE SERVER as a CONNECT line, which the start-up logon has taken).
QStringList buildRunLines(const CommandLine &commandLine);

// The lines of one hosted installation's run: the action file is read without
// asking whether it exists first, and every line names the installation's users in place
// of the standard schemas. A missing action file gives no lines and `read` false.
QStringList buildHostedRunLines(const CommandLine &commandLine, const HostedUsers &users,
                                bool *read = nullptr);

}  // namespace quvo
