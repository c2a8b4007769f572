// The context of one session: every record that the system shares, one
// member per record, and the platform units. There are no mutable globals;
// every routine takes the context explicitly, so a test can build a fresh
// one and drive any routine.
#pragma once

#include <memory>

#include "io/platform.h"
#include "lexer/lexer_records.h"
#include "query/query_records.h"
#include "session/session_records.h"
#include "storage/block_buffer.h"
#include "storage/catalog_records.h"
#include "storage/database_files.h"
#include "storage/key_index.h"
#include "storage/record_io.h"

namespace zel {

struct Context {
  explicit Context(std::unique_ptr<Console> console, std::filesystem::path working_dir = ".")
      : platform(std::move(console), std::move(working_dir)) {}

  Platform platform;

  // Command input lexer.
  ItemTable items;
  LexerConstants lexer_constants;
  ItemScanState item_scan;
  InputLine input_line;
  PromptState prompts;
  GenerationState generation;

  // Session and vocabulary.
  SessionUnits units;
  KeywordTable keywords;
  ConstantNames constant_names;
  ShortWords short_words;
  TypeWords type_words;

  // Storage engine.
  SystemConstants system_constants;
  DatabaseState db;
  DatabaseFileSet file_set;
  Word storage_status = 0;
  CatalogFileState catalog_file;
  DataFileState data_file;
  KeyFileState key_file;
  UnitWriteCount unit_write_count;
  DirectUnits direct_units;
  RelationTableState relation_table;
  CurrentRelation current_relation;
  AttributeTableState attribute_table;
  CurrentAttribute current_attribute;
  BlockBuffer block_buffer;
  BlockDirectory block_directory;
  KeyNodeCache key_cache;
  Word key_cursor = 0;

  // Retrieval.
  ScanState scan;
  ConditionTable conditions;
  SelectLayout select_layout;
};

}  // namespace zel
