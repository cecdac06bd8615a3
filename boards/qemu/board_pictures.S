/* The board's pictures, as the build rendered them into the folder that the include path names. */
  .section .rodata.board_pictures, "a"
  .globl QuorPictureCursorArrow, QuorPictureCursorArrow_end, QuorPictureCursorHand, QuorPictureCursorHand_end
  .globl QuorPictureChip, QuorPictureChip_end, QuorPictureFan, QuorPictureFan_end
  .globl QuorPictureSetupMark, QuorPictureSetupMark_end, QuorPictureSetupHelp, QuorPictureSetupHelp_end
  .globl QuorPictureSetupSubmenu, QuorPictureSetupSubmenu_end, QuorPictureSetupBack, QuorPictureSetupBack_end
  .balign 8
QuorPictureCursorArrow:
  .incbin "cursor_arrow.png"
QuorPictureCursorArrow_end:
  .balign 8
QuorPictureCursorHand:
  .incbin "cursor_hand.png"
QuorPictureCursorHand_end:
  .balign 8
QuorPictureChip:
  .incbin "board_chip.png"
QuorPictureChip_end:
  .balign 8
QuorPictureFan:
  .incbin "board_fan.png"
QuorPictureFan_end:
  .balign 8
QuorPictureSetupMark:
  .incbin "setup_mark.png"
QuorPictureSetupMark_end:
  .balign 8
QuorPictureSetupHelp:
  .incbin "setup_help.png"
QuorPictureSetupHelp_end:
  .balign 8
QuorPictureSetupSubmenu:
  .incbin "setup_chevron_right.png"
QuorPictureSetupSubmenu_end:
  .balign 8
QuorPictureSetupBack:
  .incbin "setup_chevron_left.png"
QuorPictureSetupBack_end:
