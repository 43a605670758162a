/*
 * Computes SHA-256 digests and secure random tokens through OpenSSL, both rendered by one encoder
 * as two lower-case hex digits per byte.
 */
#include "orboard/digests.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace orboard {

namespace {

std::string hex(const unsigned char* bytes, std::size_t count) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        // High nibble first: the byte 0xA7 becomes "a7", so the output is always twice the byte
        // count.
        out += Hex[bytes[i] >> 4];
        out += Hex[bytes[i] & 15];
    }
    return out;
}

}  // namespace

std::string sha256(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    return hex(digest, length);
}

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    // RAND_bytes returns 1 only on success; anything else throws rather than yield a weak token.
    if (RAND_bytes(random.data(), static_cast<int>(bytes)) != 1) throw std::runtime_error("no random bytes for a token");
    return hex(random.data(), random.size());
}

}  // namespace orboard
