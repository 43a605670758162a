// The shared store: a PostgreSQL database that any number of servers use at
// once (through libpqxx). The recording's hash is unique, so a run sent to
// two servers at the same moment is stored once.
#pragma once

#include <memory>
#include <string>

#include "orboard/store.h"

namespace orboard {

std::unique_ptr<Store> openPostgresStore(const std::string& url);

}  // namespace orboard
