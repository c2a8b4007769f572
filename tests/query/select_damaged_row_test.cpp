// SELECT on a stored row whose variable part is damaged: a value that does
// not lie wholly within its row is shown as a missing value, never as the
// part of it that happens to lie in the row, and the other rows and columns
// are shown as stored.
#include <gtest/gtest.h>

#include <string>

#include "schema/define.h"
#include "schema/load.h"
#include "services/record_reader.h"
#include "session/dispatcher.h"
#include "storage/row_storage.h"
#include "support/schema_session.h"

namespace zel {
namespace {

class SelectADamagedRow : public SchemaSession {
 protected:
  // Defines R (K INTEGER, V IVEC VAR), loads two rows, lets DAMAGE change
  // the data words of the first one in the buffer and then runs SELECT.
  std::string select_after(void (*damage)(std::span<Word> row)) {
    start(
        "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nK INTEGER\nV IVEC VAR\nRELATIONS\nR WITH K V\n"
        "END\nLOAD R\n1 ( 5 6 7 )\n2 ( 8 9 )\nEND\nSELECT K V FROM R\nEXIT\n");
    run([&] {
      LODREC(*ctx);
      CSC(*ctx);
    });
    EXPECT_FALSE(ended);
    run([&] {
      LODREC(*ctx);
      DBLOAD(*ctx);
    });
    EXPECT_FALSE(ended);
    Word id = kFirstRowId, kq = 0, length = 0;
    GETDAT(ctx->storage, 1, id, kq, length);
    EXPECT_EQ(length, 7);  // K, V's offset, V's header (3, 1) and 5 6 7
    damage(std::span<Word>(ctx->storage.block_buffer.words).subspan(kq - 1, length));
    const std::size_t before = output().size();
    run([&] { ZEL(*ctx); });
    return output().substr(before);
  }
};

TEST_F(SelectADamagedRow, AValueOutsideItsRowShowsAsMissing) {
  const std::string intact = select_after([](std::span<Word>) {});
  EXPECT_NE(intact.find("        1       3           5         6         7"), std::string::npos)
      << intact;

  struct Case {
    const char* what;
    void (*damage)(std::span<Word> row);
  } cases[] = {
      {"data-word count past the row", [](std::span<Word> row) { row[2] = 6; }},
      {"negative data-word count", [](std::span<Word> row) { row[2] = -1; }},
      {"offset past the row", [](std::span<Word> row) { row[1] = 40; }},
  };
  for (const Case& c : cases) {
    ctx.reset();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::filesystem::remove_all(entry.path());
    }
    ended = false;
    const std::string report = select_after(c.damage);
    EXPECT_NE(report.find("        1       1    -0-"), std::string::npos) << c.what << report;
    EXPECT_EQ(report.find("5         6         7"), std::string::npos) << c.what << report;
    EXPECT_NE(report.find("        2       2           8         9"), std::string::npos)
        << c.what << report;
  }
}

}  // namespace
}  // namespace zel
