/* The layout of a UEFI image, linked as a static position-independent executable at address 0. Each output
   section starts on its own 4 KiB page, so each keeps its own permissions once converted to PE32+: code is
   read-only, data is never executable. The PE headers take the first page. */
ENTRY(efi_main)

SECTIONS {
  . = 0;
  __ImageBase = .;
  . = 0x1000;

  .text : {
    *(.text.unlikely .text.unlikely.*)
    *(.text.startup .text.startup.*)
    *(.text .text.*)
  }

  /* A base-relocation directory without entries: the firmware loads the image anywhere without fixing it up,
     and the image's start applies its own relative relocations (.rela). */
  . = ALIGN(0x1000);
  .reloc : { KEEP(*(.reloc)) }

  . = ALIGN(0x1000);
  .rodata : {
    *(.rodata .rodata.*)
    *(.srodata .srodata.*)
  }

  /* Resources: the HII package list of an image that carries one. The loader reads the resource tree's data entry
     as an address relative to the image, which is the symbol's address, since the image is linked at 0. */
  . = ALIGN(0x1000);
  .rsrc : { KEEP(*(.rsrc)) }
  QuorHiiPackageListRva = DEFINED(QuorHiiPackageList) ? ABSOLUTE(QuorHiiPackageList) : 0;

  . = ALIGN(0x1000);
  .data : {
    *(.data.rel.ro.local .data.rel.ro.local.*)
    *(.data.rel.ro .data.rel.ro.*)
    *(.got) *(.got.plt)
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
    *(.data .data.*)
    *(.sdata .sdata.*)
  }

  /* Zero-filled data takes no room in the file: the loader clears what lies past a section's raw data. */
  . = ALIGN(0x1000);
  .bss (NOLOAD) : {
    *(.bss .bss.*)
    *(.sbss .sbss.*)
    *(COMMON)
  }

  . = ALIGN(0x1000);
  .rela : {
    __rela_start = .;
    *(.rela.dyn) *(.rela.got) *(.rela.data*) *(.rela.text*) *(.rela.rodata*)
    __rela_end = .;
  }

  /* The linker's dynamic tables are not copied into the PE image. */
  . = ALIGN(0x1000);
  .dynamic : { *(.dynamic) }
  .dynsym : { *(.dynsym) }
  .dynstr : { *(.dynstr) }
  .hash : { *(.hash) }
  .gnu.hash : { *(.gnu.hash) }

  /DISCARD/ : {
    *(.note .note.*)
    *(.comment)
    *(.eh_frame .eh_frame_hdr)
    *(.interp)
  }
}
