#pragma once

namespace localdb {

// The parsers, the binder and the interpreter recurse once per level of nesting of what they
// read. They stop with an ORA error while a reserve of the calling thread's stack is left
// (an eighth of it, at least 64 KiB and at most 1 MiB), so the stop comes before the end of
// the stack whatever the frame sizes of the build type and whatever the stack size of the
// thread (the main thread's or a worker's smaller one).
bool stackNearlyExhausted();

// Raises "ORA-04030: out of process memory ... (nesting too deep)" when the stack is nearly
// exhausted (or when `tooDeep` says so already): the SQL parser and the binder use it where a
// statement nests too deeply.
void checkSqlNesting(bool tooDeep = false);

class Error;
// The errors above and ORA-00036 (recursive SQL levels): they tell nothing about the object a
// lookup was after, so a lookup that turns errors into "not found" passes them on.
bool isDepthLimit(const Error &error);

}  // namespace localdb
