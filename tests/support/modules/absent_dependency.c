// SPDX-License-Identifier: Apache-2.0
/* A library that a test module imports and that is built into a folder
 * of its own, where the system's search does not find it. */
__declspec(dllexport) int absent_dependency_answer(void) { return 0; }
