// content.h - generated file contents for tests and benchmarks that need
// realistic sizes: a mix of text, noise and runs, so that deflate neither
// gives up nor wins everything.
#pragma once

#include <cstddef>
#include <string>

namespace zubtest {

// SIZE bytes; the same SEED gives the same bytes.
std::string MixedContent(size_t size, unsigned seed);

}  // namespace zubtest
