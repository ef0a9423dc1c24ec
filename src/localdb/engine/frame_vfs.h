#pragma once
// The file layer the instance's connections open their database through. It is SQLite's
// default layer, except that a write-ahead log frame (a 24-byte header written just before
// its page) reaches the log with one system call instead of two: every commit writes one
// frame per changed page, so a commit of a small change costs half the calls.

namespace localdb {

// The name to pass to sqlite3_open_v2; registered on first use.
const char *frameVfsName();

}  // namespace localdb
