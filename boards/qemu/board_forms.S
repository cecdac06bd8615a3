/* The board's main formset, its package list as the forms generator made it in the folder the include path names. */
  .section .rodata.board_forms, "a"
  .globl QuorMainFormset, QuorMainFormset_end
  .balign 8
QuorMainFormset:
  .incbin "main.hiipkg"
QuorMainFormset_end:
