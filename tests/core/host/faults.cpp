/*
 * Implements the routines declared in faults.h as top-level assembly, so each fault happens at a
 * known instruction with no compiler-made code before it. The divide routine reads its divisor
 * from the shared data word ashen_zero. ashen_probe_registers and ashen_scramble_and_fault work as
 * a pair: a test calls the probe with a body, the body makes a guarded call to the scramble
 * routine, and once the guard resumes, the probe stores what the callee-saved registers hold.
 * Which registers are callee-saved and where the arguments arrive depend on the calling
 * convention, so that pair has one version for Windows and one for System V.
 */
#include "tests/core/host/faults.h"

#if !defined(__x86_64__)
#error "the fault tests are written for x86-64"
#endif

// movl 0 and movl $1, 0 read and write absolute address 0; divl divides edx:eax by the zero in
// ashen_zero; ud2 always raises an invalid-opcode fault and int3 a breakpoint. The ret after each
// is reached only if execution is resumed right after the faulting instruction.
asm(R"(
    .data
    .p2align 2
ashen_zero:
    .long 0
    .text
    .text

    .globl ashen_fault_null_read
ashen_fault_null_read:
    movl 0, %eax
    ret

    .globl ashen_fault_null_write
ashen_fault_null_write:
    movl $1, 0
    ret

    .globl ashen_fault_divide
ashen_fault_divide:
    divl ashen_zero(%rip)
    ret

    .globl ashen_fault_illegal
ashen_fault_illegal:
    ud2
    ret

    .globl ashen_fault_breakpoint
ashen_fault_breakpoint:
    int3
    ret
    .text
)");

#if defined(_WIN32)
// Windows x64: body arrives in rcx and out in rdx, and xmm6 to xmm15 are callee-saved as well.
// Entry rsp is 8 mod 16; the eight pushes keep it there and subtracting 200 makes it 16-aligned
// for the call, leaving 32 bytes of shadow space, out at 32 and the ten saved xmm registers at 40
// to 199. out is reloaded after the call because rdx is volatile, and the volatile r11 carries the
// xmm values. Registers are filled and stored in ProbeValue order: rbx gets 0x0101010101010101,
// the low half of xmm15 the eighteenth, 0x1212121212121212.
asm(R"(
    .text
    .globl ashen_scramble_and_fault
ashen_scramble_and_fault:
    movabsq $0x0BADBADBADBADBAD, %rax
    movq %rax, %rbx
    movq %rax, %rbp
    movq %rax, %rdi
    movq %rax, %rsi
    movq %rax, %r12
    movq %rax, %r13
    movq %rax, %r14
    movq %rax, %r15
    movq %rax, %xmm6
    movq %rax, %xmm7
    movq %rax, %xmm8
    movq %rax, %xmm9
    movq %rax, %xmm10
    movq %rax, %xmm11
    movq %rax, %xmm12
    movq %rax, %xmm13
    movq %rax, %xmm14
    movq %rax, %xmm15
    movl 0, %eax
    ret

    .globl ashen_probe_registers
ashen_probe_registers:
    pushq %rbx
    pushq %rbp
    pushq %rdi
    pushq %rsi
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $200, %rsp
    movq %rdx, 32(%rsp)
    movdqu %xmm6, 40(%rsp)
    movdqu %xmm7, 56(%rsp)
    movdqu %xmm8, 72(%rsp)
    movdqu %xmm9, 88(%rsp)
    movdqu %xmm10, 104(%rsp)
    movdqu %xmm11, 120(%rsp)
    movdqu %xmm12, 136(%rsp)
    movdqu %xmm13, 152(%rsp)
    movdqu %xmm14, 168(%rsp)
    movdqu %xmm15, 184(%rsp)
    movq %rcx, %rax
    movabsq $0x0101010101010101, %rbx
    movabsq $0x0202020202020202, %rbp
    movabsq $0x0303030303030303, %rdi
    movabsq $0x0404040404040404, %rsi
    movabsq $0x0505050505050505, %r12
    movabsq $0x0606060606060606, %r13
    movabsq $0x0707070707070707, %r14
    movabsq $0x0808080808080808, %r15
    movabsq $0x0909090909090909, %r11
    movq %r11, %xmm6
    movabsq $0x0A0A0A0A0A0A0A0A, %r11
    movq %r11, %xmm7
    movabsq $0x0B0B0B0B0B0B0B0B, %r11
    movq %r11, %xmm8
    movabsq $0x0C0C0C0C0C0C0C0C, %r11
    movq %r11, %xmm9
    movabsq $0x0D0D0D0D0D0D0D0D, %r11
    movq %r11, %xmm10
    movabsq $0x0E0E0E0E0E0E0E0E, %r11
    movq %r11, %xmm11
    movabsq $0x0F0F0F0F0F0F0F0F, %r11
    movq %r11, %xmm12
    movabsq $0x1010101010101010, %r11
    movq %r11, %xmm13
    movabsq $0x1111111111111111, %r11
    movq %r11, %xmm14
    movabsq $0x1212121212121212, %r11
    movq %r11, %xmm15
    callq *%rax
    movq 32(%rsp), %rax
    movq %rbx, 0(%rax)
    movq %rbp, 8(%rax)
    movq %rdi, 16(%rax)
    movq %rsi, 24(%rax)
    movq %r12, 32(%rax)
    movq %r13, 40(%rax)
    movq %r14, 48(%rax)
    movq %r15, 56(%rax)
    movq %xmm6, 64(%rax)
    movq %xmm7, 72(%rax)
    movq %xmm8, 80(%rax)
    movq %xmm9, 88(%rax)
    movq %xmm10, 96(%rax)
    movq %xmm11, 104(%rax)
    movq %xmm12, 112(%rax)
    movq %xmm13, 120(%rax)
    movq %xmm14, 128(%rax)
    movq %xmm15, 136(%rax)
    movdqu 40(%rsp), %xmm6
    movdqu 56(%rsp), %xmm7
    movdqu 72(%rsp), %xmm8
    movdqu 88(%rsp), %xmm9
    movdqu 104(%rsp), %xmm10
    movdqu 120(%rsp), %xmm11
    movdqu 136(%rsp), %xmm12
    movdqu 152(%rsp), %xmm13
    movdqu 168(%rsp), %xmm14
    movdqu 184(%rsp), %xmm15
    addq $200, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rsi
    popq %rdi
    popq %rbp
    popq %rbx
    ret
    .text
)");
#else
// System V: body arrives in rdi and out in rsi, and only rbx, rbp and r12 to r15 are callee-saved.
// Pushing rsi as a seventh value both keeps out across the call and aligns the stack: 8 at entry
// plus 56 bytes of pushes is 0 mod 16. After the call out is read back from the top of the stack,
// and the six values are stored in ProbeValue order, rbx as ProbeValue(0) through r15 as
// ProbeValue(5).
asm(R"(
    .text
    .globl ashen_scramble_and_fault
ashen_scramble_and_fault:
    movabsq $0x0BADBADBADBADBAD, %rax
    movq %rax, %rbx
    movq %rax, %rbp
    movq %rax, %r12
    movq %rax, %r13
    movq %rax, %r14
    movq %rax, %r15
    movl 0, %eax
    ret

    .globl ashen_probe_registers
ashen_probe_registers:
    pushq %rbx
    pushq %rbp
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    pushq %rsi
    movq %rdi, %rax
    movabsq $0x0101010101010101, %rbx
    movabsq $0x0202020202020202, %rbp
    movabsq $0x0303030303030303, %r12
    movabsq $0x0404040404040404, %r13
    movabsq $0x0505050505050505, %r14
    movabsq $0x0606060606060606, %r15
    callq *%rax
    movq (%rsp), %rax
    movq %rbx, 0(%rax)
    movq %rbp, 8(%rax)
    movq %r12, 16(%rax)
    movq %r13, 24(%rax)
    movq %r14, 32(%rax)
    movq %r15, 40(%rax)
    popq %rsi
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbp
    popq %rbx
    ret
    .text
)");
#endif
