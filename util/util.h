// The util library: what every tool shares, by header.
//
//   sink.h        MessageSink (print/printf), StderrSink, StdoutSink, StringSink; FatalError;
//                 format/vformat; exit_code (an error count clamped to 1..255)
//   atomic_file.h AtomicFile (unnamed or mkstemp temporary in the target's folder, commit puts
//                 it in the target's place; hard-linked targets written in place);
//                 make_temp_file, open_scratch_file
//   cmdline.h     split_command_line, quote_command_arg (the Windows quoting rules)
//   textout.h     TextOut (the record writers' output), FileOut (FILE*), StringOut (string)
//   klist.h       KeyedList, KeyedListTable (one per program or run, rows added per program);
//                 klist_head_slot, klist_cursor_slot, klist_rewind, klist_next, klist_append,
//                 klist_free, klist_free_all, klist_remove, klist_add_unique
//   txt.h         txt_ tests, word comparison, scanning, copying of lines, identifiers, words,
//                 fields, quoted strings and tokens; txt_int_to_binary; txt_parse_number,
//                 txt_parse_int
//   path.h        path_ helpers: cwd, separators, file/dir/base parts, normalise and canonical
//                 forms, join, same root, relative paths, display shortening, stem and
//                 extension tests, path_compare
//   objrec.h      object-module lines: obj_write_mod, _xmod, _seg, _seg_hex, _code ("C:"),
//                 _rl, _rg, _g, _end ("e"), _archive_begin ("A"), _archive_end ("E"), _es
//   debugrec.h    SX/SY debug lines: dbg_write_* with a DbgForm; the fixed-form names
//                 obj_write_dbg_module, obj_dbg_*, obj_write_sx_*, sel_write_sy_*
//   srec.h        SRecordWriter: S1/S2/S3 by address, cuts by layout (assembler, loader),
//                 S0 header, S9/S8/S7 end records, checksums
//   strlist.h     StringList: insertion-ordered unique strings
//   paging.h      sim_page_split, sim_page_join (paged logical addresses)
//   cpu12_pcr.h   cpu12_pcr_base_after_operand (the base of PC-relative indexed operands)
#pragma once

#include "util/atomic_file.h"
#include "util/debugrec.h"
#include "util/klist.h"
#include "util/objrec.h"
#include "util/path.h"
#include "util/sink.h"
#include "util/srec.h"
#include "util/textout.h"
#include "util/txt.h"
