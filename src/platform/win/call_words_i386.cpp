// int32_t vbx_call_words(void* entry, const uint32_t* words, int32_t count), cdecl.
// Copies `count` words onto a 16-byte aligned stack area (words[0] at the
// lowest address), calls `entry`, and restores ESP from EBP afterwards, so a
// stdcall callee (which pops 4 * count bytes) and a cdecl callee (which pops
// nothing) both leave the caller's stack as it was. EBX, ESI and EDI are saved
// for the caller; EDX:EAX pass through.
asm(R"(
    .text
    .globl _vbx_call_words
    .def _vbx_call_words; .scl 2; .type 32; .endef
_vbx_call_words:
    pushl %ebp
    movl  %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl  12(%ebp), %esi
    movl  16(%ebp), %ecx
    leal  0(,%ecx,4), %eax
    subl  %eax, %esp
    andl  $-16, %esp
    xorl  %edx, %edx
1:  cmpl  %ecx, %edx
    jge   2f
    movl  (%esi,%edx,4), %eax
    movl  %eax, (%esp,%edx,4)
    incl  %edx
    jmp   1b
2:  movl  8(%ebp), %eax
    call  *%eax
    leal  -12(%ebp), %esp
    popl  %edi
    popl  %esi
    popl  %ebx
    popl  %ebp
    ret
)");
