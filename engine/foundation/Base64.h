// Decodes base64 text (standard alphabet, "=" padding) into a block the caller frees with free().
#pragma once

#include <cstdint>

namespace engine {

// Answers the decoded length with the block in *out; on failure *out is null and 0 is answered.
// Bytes outside the alphabet are skipped and anything after the first "=" is ignored.
int base64Decode(const unsigned char* in, uint32_t inLength, unsigned char** out);

} // namespace engine
