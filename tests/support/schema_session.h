// The session fixture under the name the DEFINE and LOAD tests use; see
// session_fixture.h.
#pragma once

#include "support/session_fixture.h"

namespace zel {

using SchemaSession = SessionTest;

}  // namespace zel
