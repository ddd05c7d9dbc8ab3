// SPDX-License-Identifier: Apache-2.0
#include "tests/support/stack_call.hpp"

#if defined(_WIN32) && defined(__i386__)
// Pushes the words last to first, calls the function and computes the bytes removed as esp minus
// the saved esp plus 4 * count: for two words, 0 + 8 = 8 if the callee removed them, -8 + 8 = 0 if
// not. The callee must preserve ebp and esi, from which the stack is restored.
asm(R"(
    .text
    .globl zem_call_counting_removed_bytes
zem_call_counting_removed_bytes:
    pushl %ebp
    movl  %esp, %ebp
    pushl %esi
    movl  %esp, %esi
    movl  16(%ebp), %ecx
    movl  12(%ebp), %edx
1:  testl %ecx, %ecx
    jz    2f
    pushl -4(%edx,%ecx,4)
    decl  %ecx
    jmp   1b
2:  call  *8(%ebp)
    movl  %esp, %ecx
    subl  %esi, %ecx
    movl  16(%ebp), %edx
    leal  (%ecx,%edx,4), %ecx
    movl  20(%ebp), %edx
    movl  %ecx, (%edx)
    movl  %esi, %esp
    popl  %esi
    popl  %ebp
    ret
)");
#endif
