// The embedded store: one SQLite file in WAL mode with full sync, so that an
// acknowledged entry survives a crash of the server and a power cut.
#pragma once

#include <memory>
#include <string>

#include "orboard/store.h"

namespace orboard {

std::unique_ptr<Store> openSqliteStore(const std::string& path);

}  // namespace orboard
