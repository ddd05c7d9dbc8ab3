// SPDX-License-Identifier: Apache-2.0
/* A module whose entries are exported the way Microsoft's tools export a
 * stdcall function when no .def file names it: _InitCommLink@8,
 * _RestoreCommLink@4. Made with a .def file of those names, so that both
 * Windows builds have them. The open refuses the module: it is never
 * called. */
int ms_decorated_entry(void) { return 0; }
