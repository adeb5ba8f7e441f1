/* Put before the code rather than after it, beside the functions listed
   first (code_order.txt), so that every run's first code touches their page
   anyway: the stubs a static program calls the C library's processor-chosen
   functions through (memcpy, strlen and the like), _init and _fini. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
  .iplt : { *(.iplt) }
} INSERT BEFORE .text;
