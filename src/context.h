// The context of one session: all state the system shares, as one member per
// layer (each struct defined in its layer's folder), plus the platform units.
// There are no mutable globals. Routines of the lower layers take only their
// own layer's member (storage routines `ctx.storage`, lexer routines
// `ctx.lexer` and the platform); only the session services and the commands
// see the whole context, so a test can build a fresh one and drive any
// command, or build one layer's state alone and drive its routines.
#pragma once

#include <memory>

#include "access/access_records.h"
#include "io/platform.h"
#include "lexer/lexer_records.h"
#include "report/report_records.h"
#include "services/session_records.h"
#include "sort/sort_records.h"
#include "storage/storage_state.h"

namespace zel {

struct Context {
  explicit Context(std::unique_ptr<Console> console, std::filesystem::path working_dir = ".")
      : platform(std::move(console), std::move(working_dir)) {}

  Platform platform;
  LexerState lexer;
  StorageState storage;
  SessionState session;
  AccessState access;
  ReportState report;
  SortState sort;
};

}  // namespace zel
