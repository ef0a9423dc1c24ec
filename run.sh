#!/usr/bin/env bash
# Installs what is missing, builds, creates the local database on first use and
# starts the program. Arguments are passed on to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" quvo_sql quvo_localdb

home="${QUVO_SQL_HOME:-${XDG_CONFIG_HOME:-$HOME/.config}/quvo_sql}"
mkdir -p "$home" && chmod 700 "$home"
instance="$home/localdb/LOCAL"
if [ ! -d "$instance" ]; then
  echo "Creating the local database in $instance (takes a moment)"
  mkdir -p "$home/localdb"
  # Every demo user gets the same password; generated here so that it can be shown once
  # below, after the set-up's own output has gone to its log.
  password="${QUVO_LOCALDB_PASSWORD:-}"
  if [ -z "$password" ]; then
    password="q$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
    shown="$password  (shown this once)"
  else
    shown="the one in QUVO_LOCALDB_PASSWORD"
  fi
  log="$(mktemp)"
  chmod 600 "$log"
  if ! QUVO_LOCALDB_PASSWORD="$password" "$root/build/quvo_localdb" init "$instance" --demo \
      >"$log" 2>&1; then
    tail -n 20 "$log"
    echo "Creating the local database failed; the whole output is in $log" >&2
    exit 1
  fi
  mv "$log" "$instance/init.log"
  cat <<EOF

The local database is ready.
  Instance:   $instance
  Users:      SYS, SYSTEM, ZELK, PORVIK, QUVO_UTIL, QUVO_AUDIT, DEMO_ADMIN, DEMO_CLERK,
              KELMAR_LINK (the public link KELMAR's user)
  Password:   $shown
              (every user above has this same password)
  Log on:     user ZELK, database LOCAL
  Set-up log: $instance/init.log

EOF
fi

# A new user starts with the sample macro file (key and popup macros of the editors).
[ -e "$home/QUVO_SQL.MCR" ] || cp "$root/deploy/QUVO_SQL.MCR" "$home/QUVO_SQL.MCR"

# The demo project's source files, where its folder alias #SRC (the folder SRC) finds them.
mkdir -p "$home/src"
for source in "$root"/deploy/src/*.SQL; do
  [ -e "$home/src/$(basename "$source")" ] || cp "$source" "$home/src/"
done

# The sample refresh file of the table refresher (the demo's price lists).
mkdir -p "$home/rfs"
for refresh in "$root"/deploy/rfs/*.RFS; do
  [ -e "$home/rfs/$(basename "$refresh")" ] || cp "$refresh" "$home/rfs/"
done

# Sample scripts of a hosted installation's parameter trigger and audit objects.
mkdir -p "$home/MU_proc"
for script in "$root"/deploy/MU_proc/*.sql; do
  [ -e "$home/MU_proc/$(basename "$script")" ] || cp "$script" "$home/MU_proc/"
done

# Sample import logs of the first hosted installation, in the folder the hosted-installations
# window reads them from, when that folder does not exist yet.
if [ ! -e "$home/importlog" ]; then
  mkdir -p "$home/importlog" && cp "$root"/deploy/importlog/*.log "$home/importlog/"
fi

exec "$root/build/quvo_sql" "$@"
