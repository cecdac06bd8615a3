/* The driver's HII package list as a PE resource of type "HII", so that the firmware's loader installs the HII
   package list protocol on the driver's image handle. The resource tree has the three levels that PE resources
   have (type, name, language) with one entry each; the data entry gives the package list's address relative to the
   image, which the link script provides as QuorHiiPackageListRva. */
  .section .rsrc, "a"
  .balign 8
resource_root:
  .long 0, 0                       /* characteristics, time stamp */
  .word 0, 0                       /* version */
  .word 1, 0                       /* one named entry, no numbered ones */
  .long 0x80000000 + (type_name - resource_root)
  .long 0x80000000 + (name_level - resource_root)
name_level:
  .long 0, 0
  .word 0, 0
  .word 0, 1                       /* one numbered entry */
  .long 1
  .long 0x80000000 + (language_level - resource_root)
language_level:
  .long 0, 0
  .word 0, 0
  .word 0, 1
  .long 0                          /* language neutral */
  .long data_entry - resource_root
data_entry:
  .long QuorHiiPackageListRva
  .long package_list_end - QuorHiiPackageList
  .long 0, 0                       /* code page, reserved */
type_name:
  .word 3
  .word 'H', 'I', 'I'
  .balign 8
  .globl QuorHiiPackageList
QuorHiiPackageList:
  .incbin QUOR_HII_PACKAGE_LIST
package_list_end:
