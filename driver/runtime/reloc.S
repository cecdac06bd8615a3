/* The image's base-relocation block: one page, no entries. With it the PE loader knows the image may be placed
   anywhere; the image's start applies the real relocations itself. */
  .section .reloc, "a"
  .balign 4
  .long 0
  .long 12
  .word 0
  .word 0
