// SPDX-License-Identifier: Apache-2.0
// Overrides from the environment, for integrators who cannot change an
// application: a variable per file-name setting, named after it
// (ZEMLINK_SERIAL_DLL for SetSerialDLL, ZEMLINK_INI_FILE for SetINIFile),
// whose value takes the place of the setting's name at each load of that
// module file or each InitZEM; and ZEMLINK_TRACE, the log of a tracer put
// in front of every module the library loads.
//
// The environment is read once, at the first load or InitZEM of the
// process, and each override in force is written once by the debug switch
// then; later changes to the environment are not seen. Unset or empty, a
// variable changes nothing. A privileged process ignores them all (the OS
// layer's rule for reading the environment). Forwarded calls never look.
#pragma once

#include <cstddef>

#include "core/module_names.hpp"

namespace zem {

// Room for an override's value: a full path, which a setting's buffer may
// not hold.
inline constexpr size_t OVERRIDE_NAME_SIZE = 1024;
using OverrideName = char[OVERRIDE_NAME_SIZE];

// The name a load of file uses now: the override's when its variable is
// set, else the setting's.
void CopyModuleNameToLoad(ModuleFile file, OverrideName& out);
// The configuration file InitZEM reads now.
void CopyConfigNameToRead(OverrideName& out);
// The full path of the log of the tracer put in front of every module, or
// null when none is.
const char* TraceAllLog();

// The values in force, or null: for tools that say what an application
// would load, whether or not this process's own loads use them.
const char* ModuleOverrideInForce(ModuleFile file);
const char* ConfigOverrideInForce();
const char* TraceAllLogInForce();
// The names an application's loads and InitZEM use now, overrides in
// force included, whether or not this process's own loads use them: what
// CopyModuleNameToLoad and CopyConfigNameToRead copy in an application.
void CopyModuleNameOfApplications(ModuleFile file, OverrideName& out);
void CopyConfigNameOfApplications(OverrideName& out);

// From now on the loads and InitZEM reads of this process use the
// settings' names and no tracer, whatever the environment says: for the
// inspector, which loads the very file it is told to.
void LoadWithoutOverrides();

// The module variable in force whose value is fileName, or null: what
// names a file that did not load, for the debug line.
const char* ModuleVariableNaming(const char* fileName);

// The variable of a module file's setting, of the configuration file's,
// and the trace variable.
const char* ModuleOverrideVariable(ModuleFile file);
const char* ConfigOverrideVariable();
inline constexpr const char TRACE_ALL_VARIABLE[] = "ZEMLINK_TRACE";

// Reads the environment again at the next load: for tests that change it.
void ReadOverridesAgainForTesting();

}  // namespace zem
