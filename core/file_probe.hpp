// What a file name leads to, for the debug log's hints: a configuration
// file that is missing or unreadable reads as one without entries, and a
// bare module name is not looked for in the current folder on Linux. The
// probe never waits: a pipe without a writer answers at once.
#pragma once

namespace zem {

enum class FileState { Readable, Missing, Empty, NotRegular };

FileState ProbeFile(const char* fileName);

}  // namespace zem
