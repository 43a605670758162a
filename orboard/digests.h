// Hashes and random tokens as lower-case hex: recordings are known again by
// their SHA-256, and a live run's player by a token only its hash of which
// is stored.
#pragma once

#include <cstddef>
#include <string>

namespace orboard {

std::string sha256(const std::string& text);

// `bytes` random bytes from the system's secure generator.
std::string randomHex(std::size_t bytes);

}  // namespace orboard
