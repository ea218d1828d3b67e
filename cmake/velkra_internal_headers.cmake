# The headers internal to the library: they sit beside their sources for
# the library's own files and are never installed. Read by the install
# rules (library/CMakeLists.txt) and by the package test, which checks that
# none of them is in the installed tree and that no installed header
# includes one. A pattern is a file name (with * for any text) matched in
# every folder of the library.
set(ORV_INTERNAL_HEADER_PATTERNS
  "*_internal.h"        # a part's own declarations (dictionary reader, row-document import, providers, generators, ...)
  "criteria_scan.h"     # the scanner of the criteria parser
  "datadict_reader.h"   # the streaming cursor of the data dictionary loader
  "sqlgen.h"            # the generator shared by the dialects
  "save_batch.h"        # the save batch of the persistence layer
  "sql_text.h"          # the persistence layer's statement helpers
  "save_order.h"        # the parents-first table order of a save
  "criteria_program.h"  # the compiled form of bound criteria in a select
)
