// The constant vocabulary of the system: ZLCONS fills ConstantNames and
// ShortWords and calls ZLCON2, which fills KeywordTable and TypeWords. Both
// run at start-up (ZLSTRT) and leave the tables unchanged afterwards; filling
// them again gives the same contents. The password of the rule relations
// ("KORVAT") is replaced by the platform's setting (ZEL_RULE_PASSWORD) when
// one is made.
#pragma once

namespace zel {

struct Context;

// ZLCONS: ConstantNames and ShortWords, then ZLCON2.
void ZLCONS(Context& ctx);
// ZLCON2: KeywordTable and TypeWords.
void ZLCON2(Context& ctx);

}  // namespace zel
