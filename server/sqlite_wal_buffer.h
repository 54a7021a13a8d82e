#pragma once
// An SQLite VFS over the system's default one that gathers a transaction's writes to the WAL log
// in memory and hands them to the kernel in one write when SQLite syncs the log at commit.
// SQLite writes every page of a commit to the log as two small writes (frame header, page); a
// batch of submissions touches a few hundred index pages, and those calls, not the bytes, were
// most of the writer's time.
//
//   sqlite3_open_v2(path, &db, flags, wal_buffer_vfs_name());   // then PRAGMA synchronous = FULL
//
// What a commit promises with it: SQLite runs with synchronous = FULL, and the log's "sync" at
// commit writes the gathered frames to the file (one pwrite) without fsync, before SQLite
// publishes the commit to other connections. So a commit that returned is in the operating
// system's hands (a kill -9 of the process loses nothing), exactly as with synchronous =
// NORMAL; the log reaches the disk at checkpoints, which SqliteCheckpointer makes on a plain
// connection with real syncs. The database file itself is synced as usual. Any other access to
// a log with gathered writes (a read, its size, a truncation, closing it) writes them first.
namespace skyrend::server {

/// Registers the VFS once (thread-safe) and returns its name; nullptr when it could not be.
const char* wal_buffer_vfs_name();

}  // namespace skyrend::server
