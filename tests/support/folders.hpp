// SPDX-License-Identifier: Apache-2.0
// The folders tests make in their work folder, go into and take away.
#pragma once

#include <string>

#if defined(_WIN32)
#  include <direct.h>
#else
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace zem::test {

#if defined(_WIN32)
inline void MakeFolder(const std::string& name) { _mkdir(name.c_str()); }
inline void RemoveFolder(const std::string& name) { _rmdir(name.c_str()); }
inline int ChangeFolder(const std::string& to) { return _chdir(to.c_str()); }
#else
inline void MakeFolder(const std::string& name) { mkdir(name.c_str(), 0755); }
inline void RemoveFolder(const std::string& name) { rmdir(name.c_str()); }
inline int ChangeFolder(const std::string& to) { return chdir(to.c_str()); }
#endif

}  // namespace zem::test
