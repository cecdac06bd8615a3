/* The showcase's own small Latin font, for when the board's volume carries no font files. */
  .section .rodata.fallback_font, "a"
  .balign 8
  .globl QuorShowcaseFallbackFont
QuorShowcaseFallbackFont:
  .incbin "sans-ascii.ttf"
  .globl QuorShowcaseFallbackFont_end
QuorShowcaseFallbackFont_end:
