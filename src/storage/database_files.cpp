#include "storage/database_files.h"

#include "context.h"

namespace zel {

// Placeholders until the database file set lands.
Name8 database_file_name(const Name8& dbname, int) {
  return dbname;
}
void ZLOPEN(Context& ctx, const Name8&) {
  ctx.storage_status = 15;
}
void ZLCLOS(Context& ctx) {
  ctx.storage_status = 0;
}
void ZLDBGT(Context&, const Name8&, Word& istat) {
  istat = 0;
}
void ZLDBLK(Context& ctx, const Name8&) {
  ctx.storage_status = 0;
}
void ZLDBPT(Context&) {}
void reset_storage(Context&) {}

}  // namespace zel
