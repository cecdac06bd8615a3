/* The board's pictures, as the build rendered them into the folder that the include path names. */
  .section .rodata.board_pictures, "a"
  .globl QuorPictureCursorArrow, QuorPictureCursorArrow_end, QuorPictureCursorHand, QuorPictureCursorHand_end
  .globl QuorPictureChip, QuorPictureChip_end, QuorPictureFan, QuorPictureFan_end
  .globl QuorPictureSetupMark, QuorPictureSetupMark_end, QuorPictureSetupHelp, QuorPictureSetupHelp_end
  .globl QuorPictureSetupSubmenu, QuorPictureSetupSubmenu_end, QuorPictureSetupBack, QuorPictureSetupBack_end
  .globl QuorPictureQvFan, QuorPictureQvFan_end
  .globl QuorPictureQvSaving, QuorPictureQvSaving_end
  .globl QuorPictureQvNormal, QuorPictureQvNormal_end
  .globl QuorPictureQvOptimal, QuorPictureQvOptimal_end
  .globl QuorPictureQvCustom, QuorPictureQvCustom_end
  .globl QuorPictureQvDisk, QuorPictureQvDisk_end
  .globl QuorPictureQvOptical, QuorPictureQvOptical_end
  .globl QuorPictureQvUsb, QuorPictureQvUsb_end
  .globl QuorPictureQvFloppy, QuorPictureQvFloppy_end
  .globl QuorPictureQvLeft, QuorPictureQvLeft_end
  .globl QuorPictureQvRight, QuorPictureQvRight_end
  .globl QuorPictureQvChartGround, QuorPictureQvChartGround_end
  .globl QuorPictureQvChartArea, QuorPictureQvChartArea_end
  .globl QuorPictureStartSetup, QuorPictureStartSetup_end
  .globl QuorPictureStartExit, QuorPictureStartExit_end
  .globl QuorPictureStartShell, QuorPictureStartShell_end
  .globl QuorPictureStartBootOrder, QuorPictureStartBootOrder_end
  .globl QuorPictureStartBootMenu, QuorPictureStartBootMenu_end
  .globl QuorPictureFaq, QuorPictureFaq_end
  .globl QuorPictureFanGraph, QuorPictureFanGraph_end
  .globl QuorPictureFanGraphDim, QuorPictureFanGraphDim_end
  .globl QuorPictureFanPoint, QuorPictureFanPoint_end
  .globl QuorPictureFanPointFocused, QuorPictureFanPointFocused_end
  .globl QuorPictureFanPointDisabled, QuorPictureFanPointDisabled_end
  .globl QuorPictureFanStopOff, QuorPictureFanStopOff_end
  .globl QuorPictureFanStopOn, QuorPictureFanStopOn_end
  .globl QuorPictureFanStopOffFocused, QuorPictureFanStopOffFocused_end
  .globl QuorPictureFanStopOnFocused, QuorPictureFanStopOnFocused_end
  .globl QuorPictureFanDrivePwm, QuorPictureFanDrivePwm_end
  .globl QuorPictureFanDriveDc, QuorPictureFanDriveDc_end
  .globl QuorPictureFanDrivePwmFocused, QuorPictureFanDrivePwmFocused_end
  .globl QuorPictureFanDriveDcFocused, QuorPictureFanDriveDcFocused_end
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
  .balign 8
QuorPictureQvFan:
  .incbin "qv_fan.png"
QuorPictureQvFan_end:
  .balign 8
QuorPictureQvSaving:
  .incbin "qv_tuning_saving.png"
QuorPictureQvSaving_end:
  .balign 8
QuorPictureQvNormal:
  .incbin "qv_tuning_normal.png"
QuorPictureQvNormal_end:
  .balign 8
QuorPictureQvOptimal:
  .incbin "qv_tuning_optimal.png"
QuorPictureQvOptimal_end:
  .balign 8
QuorPictureQvCustom:
  .incbin "qv_tuning_custom.png"
QuorPictureQvCustom_end:
  .balign 8
QuorPictureQvDisk:
  .incbin "qv_boot_disk.png"
QuorPictureQvDisk_end:
  .balign 8
QuorPictureQvOptical:
  .incbin "qv_boot_optical.png"
QuorPictureQvOptical_end:
  .balign 8
QuorPictureQvUsb:
  .incbin "qv_boot_usb.png"
QuorPictureQvUsb_end:
  .balign 8
QuorPictureQvFloppy:
  .incbin "qv_boot_floppy.png"
QuorPictureQvFloppy_end:
  .balign 8
QuorPictureQvLeft:
  .incbin "qv_arrow_left.png"
QuorPictureQvLeft_end:
  .balign 8
QuorPictureQvRight:
  .incbin "qv_arrow_right.png"
QuorPictureQvRight_end:
  .balign 8
QuorPictureQvChartGround:
  .incbin "qv_chart_ground.png"
QuorPictureQvChartGround_end:
  .balign 8
QuorPictureQvChartArea:
  .incbin "qv_chart_area.png"
QuorPictureQvChartArea_end:
  .balign 8
QuorPictureStartSetup:
  .incbin "start_setup.png"
QuorPictureStartSetup_end:
  .balign 8
QuorPictureStartExit:
  .incbin "start_exit.png"
QuorPictureStartExit_end:
  .balign 8
QuorPictureStartShell:
  .incbin "start_shell.png"
QuorPictureStartShell_end:
  .balign 8
QuorPictureStartBootOrder:
  .incbin "start_boot_order.png"
QuorPictureStartBootOrder_end:
  .balign 8
QuorPictureStartBootMenu:
  .incbin "start_boot_menu.png"
QuorPictureStartBootMenu_end:
  .balign 8
QuorPictureFaq:
  .incbin "faq.png"
QuorPictureFaq_end:
  .balign 8
QuorPictureFanGraph:
  .incbin "fan_graph.png"
QuorPictureFanGraph_end:
  .balign 8
QuorPictureFanGraphDim:
  .incbin "fan_graph_dim.png"
QuorPictureFanGraphDim_end:
  .balign 8
QuorPictureFanPoint:
  .incbin "fan_point.png"
QuorPictureFanPoint_end:
  .balign 8
QuorPictureFanPointFocused:
  .incbin "fan_point_focused.png"
QuorPictureFanPointFocused_end:
  .balign 8
QuorPictureFanPointDisabled:
  .incbin "fan_point_disabled.png"
QuorPictureFanPointDisabled_end:
  .balign 8
QuorPictureFanStopOff:
  .incbin "fan_stop_off.png"
QuorPictureFanStopOff_end:
  .balign 8
QuorPictureFanStopOn:
  .incbin "fan_stop_on.png"
QuorPictureFanStopOn_end:
  .balign 8
QuorPictureFanStopOffFocused:
  .incbin "fan_stop_off_focused.png"
QuorPictureFanStopOffFocused_end:
  .balign 8
QuorPictureFanStopOnFocused:
  .incbin "fan_stop_on_focused.png"
QuorPictureFanStopOnFocused_end:
  .balign 8
QuorPictureFanDrivePwm:
  .incbin "fan_drive_pwm.png"
QuorPictureFanDrivePwm_end:
  .balign 8
QuorPictureFanDriveDc:
  .incbin "fan_drive_dc.png"
QuorPictureFanDriveDc_end:
  .balign 8
QuorPictureFanDrivePwmFocused:
  .incbin "fan_drive_pwm_focused.png"
QuorPictureFanDrivePwmFocused_end:
  .balign 8
QuorPictureFanDriveDcFocused:
  .incbin "fan_drive_dc_focused.png"
QuorPictureFanDriveDcFocused_end:
