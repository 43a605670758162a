// orboard submit: a recording sent to a board from a terminal.
#pragma once

#include <string>

namespace orboard {

// Sends the recording in `file` under `name` to the board at `serverUrl`
// and prints its rank; gives the exit status (1 when refused or failed).
int submitFile(const std::string& file, const std::string& name, const std::string& serverUrl);

}  // namespace orboard
