#pragma once
// Support codes for tests, found from the digests the build accepts, so no real code is
// ever written down and the tests follow whatever digests a build is configured with.

#include <cstdint>
#include <string>

// An upper-case code of letters and digits (unchanged by normalisation) whose digest is digest.
std::string CodeWithDigest(uint32_t digest);
